#pragma once
#include <QByteArray>
#include <QFrame>
#include <QPixmap>

namespace hb {

// A picture box: shows a JPEG stretched to the box, double-click to view it,
// a context menu to load a picture from a file or remove it. Any picture
// format the user picks is stored as JPEG.
class PhotoBox : public QFrame {
    Q_OBJECT
public:
    static constexpr qint64 MaxFileBytes = 10 * 1024 * 1024;

    explicit PhotoBox(QWidget* parent = nullptr);

    // Filled by the program: no edited() signal.
    void setPicture(const QByteArray& jpeg);
    QByteArray picture() const { return bytes_; }
    bool hasPicture() const { return !bytes_.isEmpty(); }

    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }

    // Stretched to the box (the default), or shown at its own size, centred
    // and scaled down only when it is larger than the box.
    void setStretch(bool stretch);
    bool stretches() const { return stretch_; }

    // The user's actions (also used by the context menu): a file that is no
    // picture or is too large gets a message and changes nothing.
    bool loadFromFile(const QString& path);
    void removePicture();

    // JPEG bytes of a picture file; throws hb::Error with the reason.
    static QByteArray readPictureFile(const QString& path);

signals:
    void edited();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QByteArray bytes_;
    QPixmap pixmap_;
    bool readOnly_ = false;
    bool stretch_ = true;
};

} // namespace hb

/*
 * Holds a picture as JPEG bytes plus a decoded pixmap used for drawing. Program code fills it
 * through setPicture, which emits nothing; the user's menu actions go through loadFromFile and
 * removePicture, which change the bytes and then emit edited. readPictureFile turns any readable
 * picture file into JPEG bytes or throws hb::Error, and loadFromFile shows that error as a
 * warning. paintEvent draws the pixmap, or a hint text whenever the pixmap is null.
 */
#include "widgets/photobox.h"

#include "util/error.h"
#include "widgets/msg.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QPainter>

namespace hb {

PhotoBox::PhotoBox(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(80, 60);
    setToolTip(QStringLiteral("双击查看图片  鼠标右键添加或删除图片"));
}

void PhotoBox::setPicture(const QByteArray& jpeg)
{
    bytes_ = jpeg;
    // The old pixmap is dropped first, so bytes that do not decode leave a null pixmap and the box
    // draws the hint text.
    pixmap_ = QPixmap();
    if (!bytes_.isEmpty())
        pixmap_.loadFromData(bytes_);
    update();
}

void PhotoBox::setStretch(bool stretch)
{
    stretch_ = stretch;
    update();
}

QByteArray PhotoBox::readPictureFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw hb::Error(QStringLiteral("找不到图片文件：%1").arg(path));
    // The size limit is checked before decoding; a file of 12582912 bytes is reported as 12.0 MB.
    if (info.size() > MaxFileBytes)
        throw hb::Error(QStringLiteral("图片文件太大（%1 MB），最大只能是 10 MB：%2")
                            .arg(double(info.size()) / 1048576.0, 0, 'f', 1)
                            .arg(path));
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    const QImage image = reader.read();
    if (image.isNull())
        throw hb::Error(QStringLiteral("所选文件不是可以识别的图片：%1").arg(path));
    // A JPEG file, as judged by its content, is kept byte for byte; any other format is re-encoded
    // below at quality 90.
    if (format == "jpeg" || format == "jpg") {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw hb::Error(QStringLiteral("无法读取图片文件：%1").arg(path));
        return f.readAll();
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage flat = image;
    // JPEG has no transparency, so the picture is painted onto a white image and its transparent
    // parts come out white.
    if (flat.hasAlphaChannel()) {
        flat = QImage(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, image);
    }
    if (!flat.save(&buffer, "JPG", 90))
        throw hb::Error(QStringLiteral("无法把图片转换成 JPEG：%1").arg(path));
    return jpeg;
}

bool PhotoBox::loadFromFile(const QString& path)
{
    // A read-only box refuses without any message.
    if (readOnly_)
        return false;
    try {
        setPicture(readPictureFile(path));
    } catch (const hb::Error& e) {
        msg::warning(window(), e.text());
        return false;
    }
    emit edited();
    return true;
}

void PhotoBox::removePicture()
{
    if (readOnly_ || bytes_.isEmpty())
        return;
    setPicture(QByteArray());
    emit edited();
}

void PhotoBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect area = contentsRect();
    if (!pixmap_.isNull()) {
        if (stretch_) {
            p.drawPixmap(area, pixmap_);
        } else {
            // A 400×300 picture in a 200×200 area scales to 200×150 and is centred; a smaller
            // picture keeps its own size.
            QSize size = pixmap_.size();
            if (size.width() > area.width() || size.height() > area.height())
                size.scale(area.size(), Qt::KeepAspectRatio);
            QRect target(QPoint(0, 0), size);
            target.moveCenter(area.center());
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawPixmap(target, pixmap_);
        }
        return;
    }
    p.setPen(palette().placeholderText().color());
    p.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap,
               QStringLiteral("双击查看图片  鼠标右键添加或删除图片"));
}

void PhotoBox::mouseDoubleClickEvent(QMouseEvent*)
{
    emit doubleClicked();
}

void PhotoBox::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* load = menu.addAction(QStringLiteral("添加图片..."));
    QAction* remove = menu.addAction(QStringLiteral("删除图片"));
    load->setEnabled(!readOnly_);
    remove->setEnabled(!readOnly_ && hasPicture());
    // exec returns null when the menu is dismissed, so neither branch runs.
    QAction* chosen = menu.exec(event->globalPos());
    if (chosen == load) {
        const QString file = msg::openFile(window(), QStringLiteral("选择图片"),
                                           QStringLiteral("图片文件(*.jpg *.jpeg *.png *.bmp *.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif"));
        if (!file.isEmpty())
            loadFromFile(file);
    } else if (chosen == remove) {
        removePicture();
    }
}

} // namespace hb

/*
 * Draws a 96 by 120 grey head-and-shoulders silhouette into an image and returns it JPEG-encoded
 * at quality 85 through an in-memory buffer.
 */
#include "practitioners/placeholder.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace hb {

QByteArray placeholderPhoto()
{
    QImage image(96, 120, QImage::Format_RGB32);
    image.fill(QColor(0xe8, 0xe8, 0xe8));
    {
        // The inner scope ends the painter before save() reads the image.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xa8, 0xa8, 0xa8));
        p.drawEllipse(QRectF(30, 18, 36, 42));            // head
        p.drawRoundedRect(QRectF(12, 68, 72, 70), 30, 30); // shoulders
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

} // namespace hb

#pragma once
#include <QByteArray>
#include <QString>

namespace hb {

// The byte form of the program's text: GB18030 (a superset of GBK).
namespace gbk {
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
bool isUtf8(const QByteArray& bytes);
} // namespace gbk

} // namespace hb

#ifndef GRIVANE_QTCOLOR_H
#define GRIVANE_QTCOLOR_H

#include <QColor>

#include <grivane/Color.h>

namespace grv {

inline Color QColorToColor(const QColor& color) {
  return Color(static_cast<unsigned char>(color.red()), static_cast<unsigned char>(color.green()),
               static_cast<unsigned char>(color.blue()), static_cast<unsigned char>(color.alpha()));
}

inline QColor colorToQColor(const Color& color) {
  return QColor(color.getR(), color.getG(), color.getB(), color.getA());
}

}  // namespace grv

#endif

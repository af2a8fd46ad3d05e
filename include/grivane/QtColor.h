#ifndef GRIVANE_QTCOLOR_H
#define GRIVANE_QTCOLOR_H

#include <QColor>
#include <QRgba64>

#include <grivane/Color.h>

namespace grv {

// Qt keeps 16 bits per channel. The framework's colours have always been the high byte of each
// channel, as Qt 4's red()..alpha() gave them; Qt 5's accessors round to the nearest byte
// instead, which moves about one golden-ratio colour in five by one step. Taking the high byte
// keeps every colour the framework computes what it was when it was first written, so saved
// results, legends and pictures stay the same.
inline Color QColorToColor(const QColor& color) {
  const QRgba64 channels = color.rgba64();
  return Color(static_cast<unsigned char>(channels.red() >> 8),
               static_cast<unsigned char>(channels.green() >> 8),
               static_cast<unsigned char>(channels.blue() >> 8),
               static_cast<unsigned char>(channels.alpha() >> 8));
}

// An 8-bit channel becomes the 16-bit channel byte * 257, whose high byte is that byte again:
// a colour survives the round trip through QColorToColor.
inline QColor colorToQColor(const Color& color) {
  return QColor(color.getR(), color.getG(), color.getB(), color.getA());
}

}  // namespace grv

#endif

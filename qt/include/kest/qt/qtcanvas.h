// The grid's canvas on a QPainter. It draws into a backing image that a view
// shows; system colours are resolved from a widget's palette and text uses
// that widget's font. Between BeginPaint and EndPaint (a view's paint pass)
// every call shares one painter; any other call paints at once and reports
// the rectangle it touched, so the view can show it.
#pragma once

#include <kest/basegrid/graphics.h>

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QRect>

#include <functional>
#include <memory>

class QPainter;
class QWidget;

namespace kest {

class TQtCanvas : public TCanvas {
public:
  using TDamageEvent = std::function<void(const QRect& Area)>;

  // Widget and Target are not owned and must outlive the canvas.
  TQtCanvas(const QWidget& Widget, QImage& Target, TDamageEvent Damaged = {});
  ~TQtCanvas() override;

  // Plain colours are 0x00BBGGRR; system colours name a palette role.
  static QColor ResolveColor(TColor Color, const QPalette& Palette);
  QColor Resolve(TColor Color) const;

  void BeginPaint();
  void EndPaint();
  bool Painting() const { return FPainter != nullptr; }

  void FillRect(const TRect& Rect) override;
  void TextRect(const TRect& Rect, int X, int Y, const std::string& Text) override;
  void Line(int X1, int Y1, int X2, int Y2, TColor Color) override;
  void DrawFocusRect(const TRect& Rect) override;

private:
  void Paint(const QRect& Area, const std::function<void(QPainter&)>& Draw);

  const QWidget& FWidget;
  QImage& FTarget;
  TDamageEvent FDamaged;
  std::unique_ptr<QPainter> FPainter;
};

} // namespace kest

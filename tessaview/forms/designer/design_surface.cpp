#include "tessaview/forms/designer/design_surface.hpp"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cstdint>
#include <limits>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/forms/designer/selection_frame.hpp"
#include "tessaview/forms/form_host.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

constexpr int kMargin = 12;
constexpr int kCaptionHeight = 24;

// A coordinate in twips moved by grid steps; 6 when it leaves the 32 bits of a form's twips.
int32_t steppedTwips(int32_t twips, int steps) {
  const int64_t moved = int64_t{twips} + int64_t{steps} * DesignSurface::kGridTwips;
  if (moved < std::numeric_limits<int32_t>::min() || moved > std::numeric_limits<int32_t>::max()) {
    throw RuntimeError(error::Overflow, "a move to " + std::to_string(moved) +
                                            " twips is beyond the twips of a form");
  }
  return static_cast<int32_t>(moved);
}

}  // namespace

DesignSurface::DesignSurface(RunTimeErrorReport& errors, QWidget* parent)
    : QWidget(parent), errors_(errors) {
  setBackgroundRole(QPalette::Dark);
  setAutoFillBackground(true);
}

DesignSurface::~DesignSurface() {
  // The host's controls are watched by this surface: they go while it is still whole.
  delete host_;
}

void DesignSurface::load(const FormFile& form) {
  delete host_;
  host_ = nullptr;
  frame_ = nullptr;
  selected_.clear();
  form_ = form;

  host_ = new FormHost(form_, errors_, this, FormHost::Mode::Design);
  keepExtentSizes(form);
  // The form keeps the window colour of the form it will be, on the darker design area.
  QPalette formColours = host_->palette();
  formColours.setBrush(QPalette::Window, QApplication::palette().window());
  host_->setPalette(formColours);
  host_->setBackgroundRole(QPalette::Window);
  host_->setAutoFillBackground(true);
  host_->move(kMargin, kMargin + kCaptionHeight);
  setMinimumSize(host_->width() + 2 * kMargin, host_->height() + 2 * kMargin + kCaptionHeight);
  frame_ = new SelectionFrame(host_);
  // Input from the frame: what these raise is reported, and the control stays where it was.
  connect(frame_, &SelectionFrame::dragMoved, this,
          [this](const QRect& pixels) { errors_.guard([&] { place(selected_, pixels); }); });
  connect(frame_, &SelectionFrame::stepRequested, this,
          [this](int dx, int dy) { errors_.guard([&] { step(dx, dy); }); });
  watchControls();
  host_->show();

  const std::vector<std::u16string> names = host_->controlNames();
  select(names.empty() ? QString() : QString::fromStdU16String(names.back()));
  update();
}

void DesignSurface::keepExtentSizes(const FormFile& form) {
  for (const FormControl& control : form.controls()) {
    // Only where the host placed the control: one it could not place keeps what it was read as.
    if (host_->controlWidget(control.name) == nullptr) continue;
    const TwipsRect placement = saved_set::placementOf(control);
    // Looked up only where the extents differ from the bounds: one search of the form each.
    if (placement != control.bounds) form_.findControl(control.name)->bounds = placement;
  }
}

void DesignSurface::watchControls() {
  host_->installEventFilter(this);
  for (QWidget* widget : host_->findChildren<QWidget*>()) {
    if (widget != frame_) widget->installEventFilter(this);
  }
}

QString DesignSurface::controlNameOf(QObject* object) const {
  for (const std::u16string& name : host_->controlNames()) {
    const QWidget* control = host_->controlWidget(name);
    for (QObject* at = object; at != nullptr && at != host_; at = at->parent()) {
      if (at == control) return QString::fromStdU16String(name);
    }
  }
  return {};
}

bool DesignSurface::eventFilter(QObject* watched, QEvent* event) {
  if (host_ == nullptr) return false;
  if (watched == host_ && event->type() == QEvent::Paint) {
    paintGrid();
  } else if (event->type() == QEvent::MouseButtonPress) {
    // Selecting does not swallow the press: the control still gets it, and raises its events.
    // A press that a control does not take (a disabled list, say) comes on to the form: what
    // lies under it decides, so a click on a control still selects it.
    QObject* pressed = watched;
    if (watched == host_) {
      pressed = host_->childAt(static_cast<QMouseEvent*>(event)->position().toPoint());
    }
    const QString name = pressed == nullptr ? QString() : controlNameOf(pressed);
    if (name != selected_) select(name);
  } else if (event->type() == QEvent::FocusIn && watched != host_) {
    // Tabbing into a control selects it too, so the keyboard reaches every control's sheet.
    const QString name = controlNameOf(watched);
    if (!name.isEmpty() && name != selected_) select(name);
  }
  return false;
}

void DesignSurface::paintGrid() {
  QPainter painter(host_);
  painter.setPen(host_->palette().color(QPalette::Mid));
  const int dpi = host_->logicalDpiX();
  const int rows = static_cast<int>(host_->height() * kTwipsPerInch / dpi / kGridTwips) + 1;
  const int columns = static_cast<int>(host_->width() * kTwipsPerInch / dpi / kGridTwips) + 1;
  for (int row = 1; row < rows; ++row) {
    const int y = pixelsFromTwips(row * kGridTwips);
    for (int column = 1; column < columns; ++column) {
      painter.drawPoint(pixelsFromTwips(column * kGridTwips), y);
    }
  }
}

void DesignSurface::paintEvent(QPaintEvent*) {
  if (host_ == nullptr) return;
  // The form's caption bar above its client area, as the window will show it.
  QPainter painter(this);
  const QRect caption(host_->x(), host_->y() - kCaptionHeight, host_->width(), kCaptionHeight);
  painter.fillRect(caption, palette().color(QPalette::Highlight));
  painter.setPen(palette().color(QPalette::HighlightedText));
  painter.drawText(caption.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdU16String(form_.caption()));
}

void DesignSurface::select(const QString& name) {
  if (host_ == nullptr) return;
  const QWidget* control = name.isEmpty() ? nullptr : host_->controlWidget(name.toStdU16String());
  selected_ = control == nullptr
                  ? QString()
                  : QString::fromStdU16String(form_.findControl(name.toStdU16String())->name);
  frameSelection();
  emit selectionChanged(selected_);
}

void DesignSurface::frameSelection() {
  const QWidget* control =
      selected_.isEmpty() ? nullptr : host_->controlWidget(selected_.toStdU16String());
  if (control == nullptr) {
    frame_->hide();
    return;
  }
  frame_->frame(control->geometry());
}

int32_t DesignSurface::twipsFromPixels(int pixels) const {
  return FormHost::twipsFromPixels(pixels, host_->logicalDpiX());
}

int DesignSurface::pixelsFromTwips(int32_t twips) const {
  return FormHost::pixelsFromTwips(twips, host_->logicalDpiX());
}

// Everything that can fail is worked out first (the pixels, the extents), so that a failure
// leaves the control, its saved set and its twips as they were.
void DesignSurface::applyPlacement(FormControl& control, const TwipsRect& bounds,
                                   const QRect& pixels) {
  if (equalsIgnoringCase(control.className, FormHost::kTessaviewClass)) {
    saved_set::writeExtents(control.properties, bounds);
  }
  control.bounds = bounds;
  // The widget takes the pixels asked for; the sizing reaches the control (UserControl_Resize).
  host_->controlWidget(control.name)->setGeometry(pixels);
  frameSelection();
  emit placementChanged(QString::fromStdU16String(control.name));
}

void DesignSurface::step(int dx, int dy) {
  if (selected_.isEmpty()) return;
  FormControl& control = *form_.findControl(selected_.toStdU16String());
  TwipsRect moved = control.bounds;
  moved.left = steppedTwips(moved.left, dx);
  moved.top = steppedTwips(moved.top, dy);
  applyPlacement(control, moved,
                 FormHost::pixelsFromTwips(moved, host_->logicalDpiX(), "the move"));
}

void DesignSurface::place(const QString& name, const QRect& pixels) {
  FormControl* control = form_.findControl(name.toStdU16String());
  QWidget* widget = control == nullptr ? nullptr : host_->controlWidget(control->name);
  if (widget == nullptr) return;
  const QRect was = widget->geometry();
  TwipsRect bounds = control->bounds;
  if (pixels.x() != was.x()) bounds.left = twipsFromPixels(pixels.x());
  if (pixels.y() != was.y()) bounds.top = twipsFromPixels(pixels.y());
  if (pixels.width() != was.width()) bounds.width = twipsFromPixels(pixels.width());
  if (pixels.height() != was.height()) bounds.height = twipsFromPixels(pixels.height());
  applyPlacement(*control, bounds, pixels);
}

void DesignSurface::place(const QString& name, const TwipsRect& twips) {
  FormControl* control = form_.findControl(name.toStdU16String());
  if (control == nullptr || host_->controlWidget(control->name) == nullptr) return;
  const QRect pixels = FormHost::pixelsFromTwips(
      twips, host_->logicalDpiX(), "control \"" + toDisplayUtf8(control->name) + "\"");
  applyPlacement(*control, twips, pixels);
}

}  // namespace tessaview

#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/tessaview_forms_export.hpp"

namespace tessaview {

class FormHost;
class RunTimeErrorReport;
class SelectionFrame;

// The form as designed: the form host in design mode (its controls' sites answer UserMode false)
// on a dotted grid, with the selected control in a SelectionFrame. Clicking a control, or the
// keyboard focus entering it, selects it and still reaches the control; dragging the frame's
// handles or band resizes or moves it, and the arrow keys on the frame move it by one grid step.
// Every change of place or size is kept in the surface's copy of the form file, in twips: the
// edges that moved are measured anew from pixels, the others keep the twips they had, so nothing
// drifts at any resolution. A Tessaview's saved set follows its size: its extents ("_extentx",
// "_extenty") are rewritten as it changes, and a Tessaview that its extents sized is kept at
// that size. A move or resize that the form cannot hold (6, Overflow) changes nothing.
class TESSAVIEW_FORMS_EXPORT DesignSurface : public QWidget {
  Q_OBJECT

 public:
  static constexpr int32_t kGridTwips = 120;
  static constexpr double kTwipsPerInch = 1440.0;

  DesignSurface(RunTimeErrorReport& errors, QWidget* parent = nullptr);
  ~DesignSurface() override;

  // Creates the form anew from form (any previous form goes) and selects its first control.
  void load(const FormFile& form);
  // The form with its controls' current places and sizes; their saved sets as loaded.
  const FormFile& form() const { return form_; }
  FormHost& host() const { return *host_; }
  bool hasForm() const { return host_ != nullptr; }

  // Selects the control of that name (ignoring case); an empty name selects none.
  void select(const QString& name);
  const QString& selectedName() const { return selected_; }
  SelectionFrame& selectionFrame() const { return *frame_; }

  // Moves the selected control by grid steps.
  void step(int dx, int dy);
  // Gives the named control a new place and size in pixels of the form, as a drag does.
  void place(const QString& name, const QRect& pixels);
  // Gives the named control a new place and size in twips, as the property sheet does: 6 when
  // the pixels of a coordinate or size do not fit, the control then as it was.
  void place(const QString& name, const TwipsRect& twips);

  // Conversions at the form's resolution; 6 for a length that does not fit.
  int32_t twipsFromPixels(int pixels) const;
  int pixelsFromTwips(int32_t twips) const;

 signals:
  void selectionChanged(const QString& name);
  // A control was moved or resized; its bounds in form() are the new ones.
  void placementChanged(const QString& name);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void watchControls();
  QString controlNameOf(QObject* object) const;
  void paintGrid();
  void frameSelection();
  void keepExtentSizes(const FormFile& form);
  void applyPlacement(FormControl& control, const TwipsRect& bounds, const QRect& pixels);

  RunTimeErrorReport& errors_;
  FormFile form_;
  FormHost* host_ = nullptr;
  SelectionFrame* frame_ = nullptr;
  QString selected_;
};

}  // namespace tessaview

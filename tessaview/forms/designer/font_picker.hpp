#pragma once

#include <QDialog>
#include <memory>

#include "tessaview/base/font.hpp"
#include "tessaview/tessaview_forms_export.hpp"

class QCheckBox;
class QDoubleSpinBox;
class QFontComboBox;

namespace tessaview {

// Picks a font object's face, size in points, bold, italic, underline and strikethrough. The face
// can be typed, so a face the form names but this machine lacks ("ＭＳ Ｐゴシック") stays as it is.
// What the dialog has no control for (the character set, a weight other than normal or bold) is
// kept from the font it started with.
class TESSAVIEW_FORMS_EXPORT FontPicker : public QDialog {
  Q_OBJECT

 public:
  FontPicker(const Font& current, QWidget* parent = nullptr);

  // A new font object with the dialog's choices; the font it started with is not changed.
  std::shared_ptr<Font> font() const;

  QFontComboBox& faceBox() const { return *face_; }
  QDoubleSpinBox& sizeBox() const { return *size_; }
  QCheckBox& boldBox() const { return *bold_; }
  QCheckBox& italicBox() const { return *italic_; }
  QCheckBox& underlineBox() const { return *underline_; }
  QCheckBox& strikethroughBox() const { return *strikethrough_; }

 private:
  std::shared_ptr<Font> start_;
  QString startFace_;  // as the face box showed it
  double startSize_;   // as the size box showed it (its range may have clamped the font's)
  QFontComboBox* face_;
  QDoubleSpinBox* size_;
  QCheckBox* bold_;
  QCheckBox* italic_;
  QCheckBox* underline_;
  QCheckBox* strikethrough_;
};

}  // namespace tessaview

/*
 * A dialog for choosing face, size and styles, which starts from a copy of the given font. The
 * constructor fills the widgets and notes what they show; font() compares against that and builds
 * a new font with the changes, leaving the starting copy as it was.
 */
#include "tessaview/forms/designer/font_picker.hpp"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tessaview {
namespace {

constexpr int16_t kNormalWeight = 400;
constexpr int16_t kBoldWeight = 700;
// Font sizes a font object can hold and a list can sensibly draw.
constexpr double kSmallestPoints = 1.0;
constexpr double kLargestPoints = 1638.0;

}  // namespace

FontPicker::FontPicker(const Font& current, QWidget* parent)
    : QDialog(parent),
      start_(current.clone()),
      face_(new QFontComboBox(this)),
      size_(new QDoubleSpinBox(this)),
      bold_(new QCheckBox(tr("&Bold"), this)),
      italic_(new QCheckBox(tr("&Italic"), this)),
      underline_(new QCheckBox(tr("&Underline"), this)),
      strikethrough_(new QCheckBox(tr("S&trikethrough"), this)) {
  setWindowTitle(tr("Font"));
  face_->setEditable(true);
  // The name is set as text, so a face that is not installed here is still shown and kept.
  face_->setEditText(QString::fromStdU16String(current.Name()));
  size_->setDecimals(2);
  size_->setRange(kSmallestPoints, kLargestPoints);
  size_->setSuffix(tr(" pt"));
  size_->setValue(current.Size());
  // Both are read back from the widgets because the spin box rounds to two decimals and keeps to
  // its range. A size of 8.256 shows as 8.26 and, left alone, does not count as changed.
  startFace_ = face_->currentText();
  startSize_ = size_->value();
  bold_->setChecked(current.Bold());
  italic_->setChecked(current.Italic());
  underline_->setChecked(current.Underline());
  strikethrough_->setChecked(current.Strikethrough());

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* form = new QFormLayout;
  form->addRow(tr("&Face:"), face_);
  form->addRow(tr("&Size:"), size_);
  auto* styles = new QHBoxLayout;
  for (QCheckBox* box : {bold_, italic_, underline_, strikethrough_}) styles->addWidget(box);
  form->addRow(tr("Style:"), styles);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

std::shared_ptr<Font> FontPicker::font() const {
  std::shared_ptr<Font> chosen = start_->clone();
  // What the person did not touch stays exactly as it was.
  const QString face = face_->currentText().trimmed();
  // A face left blank keeps the former name.
  if (face_->currentText() != startFace_ && !face.isEmpty()) chosen->setName(face.toStdU16String());
  if (size_->value() != startSize_) chosen->setSize(size_->value());
  // A weight between the two (a semibold, say) stays unless the box was changed.
  if (bold_->isChecked() != start_->Bold())
    chosen->setWeight(bold_->isChecked() ? kBoldWeight : kNormalWeight);
  chosen->setItalic(italic_->isChecked());
  chosen->setUnderline(underline_->isChecked());
  chosen->setStrikethrough(strikethrough_->isChecked());
  return chosen;
}

}  // namespace tessaview

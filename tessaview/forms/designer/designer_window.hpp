#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/tessaview_forms_export.hpp"

class QAction;
class QMessageBox;
class QTimer;

namespace tessaview {

class DesignSurface;
class ControlSite;
class EventLog;
class PropertySheet;
class RunTimeErrorReport;

// A small form designer: the form as designed (DesignSurface, its controls' sites answering
// UserMode false), the property sheet of the selected control with the selected member's
// description, and the event log of what the controls raise, since at design time no form code
// runs. The form is modified (the title shows it) whenever what Save would write differs from
// what was last read or saved: looked at after every change notice, every move or resize and
// every edit in the sheet, taken or refused (a refused Path stays in the control and sends no
// notice). Save writes the form file: each control's place, and for a Tessaview its extents
// ("_extentx", "_extenty" in HIMETRIC from its size) followed by what its write handler saves
// (for a control whose saved set could not be read to its end, the set as read with only what
// was changed in the designer replaced, so that the entries it never read are not lost);
// Revert reads the file again; Revert and closing with unsaved changes ask first. Run saves, then starts
// the form in run mode from the saved file.
class TESSAVIEW_FORMS_EXPORT DesignerWindow : public QMainWindow {
  Q_OBJECT

 public:
  // Starts the form of a file in run mode (the designer's program given --form FILE). A
  // RuntimeError it raises is reported as the designer's other run-time errors are.
  using Runner = std::function<void(const QString& formFile)>;

  explicit DesignerWindow(RunTimeErrorReport& errors, QWidget* parent = nullptr);
  ~DesignerWindow() override;

  // Opens a form file; an error reading it raises and leaves the designer as it was.
  void openFile(const QString& fileName);
  // Designs a form that has no file yet (Save then asks for one); Revert goes back to form.
  void openForm(const FormFile& form, const QString& displayName);

  // Saves to the form's file (asking for one if it has none). False when nothing was saved.
  bool save();
  // Saves to fileName, which becomes the form's file. False (the error reported) on failure.
  bool saveAs(const QString& fileName);
  // Reads the form's file again (or the form given to openForm), dropping unsaved changes. The
  // Revert action asks first when there are unsaved changes (revertQuestion).
  void revert();
  // Saves, then starts the form in run mode from its file.
  void run();

  // The form as Save would write it: places, extents and each control's saved set now.
  FormFile formToSave() const;
  const QString& fileName() const { return fileName_; }
  bool isModified() const { return isWindowModified(); }
  void setRunner(Runner runner) { runner_ = std::move(runner); }

  DesignSurface& surface() const { return *surface_; }
  PropertySheet& sheet() const { return *sheet_; }
  EventLog& eventLog() const { return *eventLog_; }
  QAction& saveAction() const { return *save_; }
  QAction& revertAction() const { return *revert_; }
  QAction& runAction() const { return *run_; }
  // The question asked on closing with unsaved changes, while it is open.
  QMessageBox* closeQuestion() const;
  // The question the Revert action asks with unsaved changes, while it is open: Discard reverts,
  // Cancel keeps the changes.
  QMessageBox* revertQuestion() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void createActions();
  void load(const FormFile& form);
  void connectControls();
  PropertyBag savedSetOf(const FormControl& placed, const ControlSite& site) const;
  void showSelected(const QString& name);
  std::optional<std::string> documentToSave() const;
  void keepSavedDocument();
  void updateModified();
  void setModified(bool modified);
  void askBeforeReverting();
  void updateTitle();
  void askBeforeClosing();

  RunTimeErrorReport& errors_;
  DesignSurface* surface_;
  PropertySheet* sheet_;
  EventLog* eventLog_;
  QAction* save_ = nullptr;
  QAction* saveAs_ = nullptr;
  QAction* revert_ = nullptr;
  QAction* run_ = nullptr;
  QString fileName_;
  QString displayName_;
  FormFile unsavedForm_;  // the form given to openForm, for Revert
  Runner runner_;
  QPointer<QMessageBox> closeQuestion_;
  QPointer<QMessageBox> revertQuestion_;
  // The document as last read or saved (none when it could not be written).
  std::optional<std::string> savedDocument_;
  // Per control site, its saved set when the form was loaded.
  std::map<const ControlSite*, PropertyBag> writtenAtLoad_;
  // Per control site, how many change notices it had received when the form was loaded.
  std::map<const ControlSite*, std::size_t> noticesAtLoad_;
  QTimer* sheetRefresh_;  // after the list was used: its SelectedItem may have changed
  bool closing_ = false;  // the question was answered: close without asking again
};

}  // namespace tessaview

/*
 * Joins the form surface, the property sheet and the event log in one window and carries a form
 * from its file to the screen and back. Opening and reverting both end in load, which records for
 * each control site the set it writes and the number of change notices it has had; saving later
 * works out what changed against that record. Whether the form is modified is found by comparing
 * the JSON a save would write with the JSON kept at the last load or save. The questions before
 * closing and reverting do not block: their answers arrive through signals and lead on to a second
 * close or to revert.
 */
#include "tessaview/forms/designer/designer_window.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollArea>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "tessaview/automation/property_bag.hpp"
#include "tessaview/automation/saved_set.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/forms/designer/design_surface.hpp"
#include "tessaview/forms/designer/event_log.hpp"
#include "tessaview/forms/designer/property_sheet.hpp"
#include "tessaview/forms/form_host.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

// encodeName gives the bytes QFile itself would use for the name, and decodeFileName takes bytes,
// not a QString.
std::u16string systemFileName(const QString& fileName) {
  return decodeFileName(QFile::encodeName(fileName).toStdString());
}

}  // namespace

// The surface, the sheet and the log are created without a parent; the scroll area, splitter and
// layout below adopt them, so Qt deletes them along with the window.
DesignerWindow::DesignerWindow(RunTimeErrorReport& errors, QWidget* parent)
    : QMainWindow(parent),
      errors_(errors),
      surface_(new DesignSurface(errors)),
      sheet_(new PropertySheet(errors)),
      eventLog_(new EventLog),
      sheetRefresh_(new QTimer(this)) {
  errors_.setDialogParent(this);
  sheetRefresh_->setSingleShot(true);
  // With a zero interval the timer fires once control is back in the event loop. Events raised in
  // a burst restart it and so share one refresh, which runs after the control has finished
  // handling its input.
  sheetRefresh_->setInterval(0);
  connect(sheetRefresh_, &QTimer::timeout, sheet_, &PropertySheet::refreshValues);

  auto* formArea = new QScrollArea;
  formArea->setWidget(surface_);
  formArea->setWidgetResizable(true);
  formArea->setBackgroundRole(QPalette::Dark);

  auto* logPane = new QWidget;
  auto* logLayout = new QVBoxLayout(logPane);
  logLayout->setContentsMargins(4, 2, 4, 4);
  auto* logTitle = new QLabel(tr("Events the controls raise (no form code runs at design time):"));
  logTitle->setBuddy(eventLog_);
  logLayout->addWidget(logTitle);
  logLayout->addWidget(eventLog_, 1);

  auto* upper = new QSplitter(Qt::Horizontal);
  upper->addWidget(formArea);
  upper->addWidget(sheet_);
  upper->setStretchFactor(0, 3);
  upper->setStretchFactor(1, 2);
  auto* whole = new QSplitter(Qt::Vertical);
  whole->addWidget(upper);
  whole->addWidget(logPane);
  whole->setStretchFactor(0, 4);
  whole->setStretchFactor(1, 1);
  setCentralWidget(whole);
  resize(1000, 640);
  // These sizes match the window's 1000 by 640: 600 + 400 across and 530 + 110 down. The stretch
  // factors share out later changes of the window's size.
  upper->setSizes({600, 400});
  whole->setSizes({530, 110});

  createActions();
  connect(surface_, &DesignSurface::selectionChanged, this, &DesignerWindow::showSelected);
  connect(surface_, &DesignSurface::placementChanged, this, &DesignerWindow::updateModified);
  connect(surface_, &DesignSurface::placementChanged, sheet_, &PropertySheet::refreshValues);
  // An edit the control refused may still have changed what it holds (a Path it could not
  // list stays), and a refused assignment sends no change notice.
  connect(sheet_, &PropertySheet::assigned, this, &DesignerWindow::updateModified);
}

DesignerWindow::~DesignerWindow() {
  // The sheet refers to a control of the surface's form: it lets go before the form goes.
  sheet_->setControl(nullptr, {});
  // The report is only referred to here and can outlive the window, so it must not keep the window
  // as its dialogs' parent.
  errors_.setDialogParent(nullptr);
}

// Null until the question is asked and again once the closed box is deleted, since the QPointer
// clears itself.
QMessageBox* DesignerWindow::closeQuestion() const { return closeQuestion_.data(); }
QMessageBox* DesignerWindow::revertQuestion() const { return revertQuestion_.data(); }

void DesignerWindow::createActions() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  save_ = file->addAction(tr("&Save"), this, [this] { save(); });
  save_->setShortcut(QKeySequence::Save);
  saveAs_ = file->addAction(tr("Save &As..."), this, [this] {
    const QString name =
        QFileDialog::getSaveFileName(this, tr("Save form as"), fileName_, tr("Forms (*.json)"));
    if (!name.isEmpty()) saveAs(name);
  });
  saveAs_->setShortcut(QKeySequence::SaveAs);
  revert_ = file->addAction(tr("&Revert"), this, &DesignerWindow::askBeforeReverting);
  revert_->setToolTip(tr("Read the form file again, dropping unsaved changes"));
  file->addSeparator();
  run_ = file->addAction(tr("R&un"), this, &DesignerWindow::run);
  run_->setShortcut(Qt::Key_F5);
  run_->setToolTip(tr("Save the form, then start it in run mode from its file (F5)"));
  file->addSeparator();
  QAction* closeWindow = file->addAction(tr("&Close"), this, &QWidget::close);
  closeWindow->setShortcut(QKeySequence::Close);

  QToolBar* tools = addToolBar(tr("Form"));
  tools->setObjectName(QStringLiteral("formToolBar"));
  tools->setMovable(false);
  tools->addAction(save_);
  tools->addAction(revert_);
  tools->addAction(run_);
}

// The file is read into a local form first. If read throws, the name, the title and the form on
// the surface are still the former ones.
void DesignerWindow::openFile(const QString& fileName) {
  FormFile form;
  FormFile::read(systemFileName(fileName), form);
  fileName_ = fileName;
  displayName_ = QFileInfo(fileName).fileName();
  load(form);
}

// An empty fileName_ marks a form without a file: save then asks for a name, and revert goes back
// to unsavedForm_.
void DesignerWindow::openForm(const FormFile& form, const QString& displayName) {
  fileName_.clear();
  displayName_ = displayName;
  unsavedForm_ = form;
  load(form);
}

// The order counts. The sheet lets go of its control before the surface replaces the form, and the
// two maps are emptied because their keys point to the old form's sites. The new records must be
// in place before keepSavedDocument, since formToSave reads them.
void DesignerWindow::load(const FormFile& form) {
  sheet_->setControl(nullptr, {});
  // An open question is about changes that are being dropped now, so it goes too; deleting a null
  // pointer does nothing.
  delete revertQuestion_.data();
  eventLog_->clear();
  noticesAtLoad_.clear();
  writtenAtLoad_.clear();
  surface_->load(form);
  // The form's host took the error report's dialogs; they belong over the designer.
  errors_.setDialogParent(this);
  connectControls();
  // Reading the saved sets sent change notices of their own; the form is as its file has it.
  keepSavedDocument();
  showSelected(surface_->selectedName());
}

// Records each site's starting state before connecting its signals and events, so that later
// changes can be told from those made while loading. A widget that is not a ControlSite is
// skipped; formToSave keeps its properties as they were loaded.
void DesignerWindow::connectControls() {
  FormHost& host = surface_->host();
  for (const std::u16string& name : host.controlNames()) {
    auto* site = qobject_cast<ControlSite*>(host.controlWidget(name));
    if (site == nullptr) continue;
    noticesAtLoad_[site] = site->propertyChanges().size();
    site->control().UserControl_WriteProperties(writtenAtLoad_[site]);
    connect(site, &ControlSite::changeNotified, this, &DesignerWindow::updateModified);
    for (const EventInfo& event : site->control().typeInfo().events()) {
      // The handler holds its own copy of event because it is called long after this loop has
      // ended.
      site->connectEvent(event.id, [this, event](std::span<const ArgumentRef> arguments) {
        eventLog_->logEvent(event, arguments);
        // A click or a key in the list may have changed its SelectedItem; a move cannot.
        if (event.name != u"MouseMove") sheetRefresh_->start();
      });
    }
    // The list shows the saved folder and pattern, as the form will list them. Refresh sends no
    // change notice, so the form stays unmodified.
    Dispatch& control = site->control();
    // The guard reports a Refresh that fails, and the loop goes on to the next control.
    errors_.guard(
        [&] { control.Invoke(control.typeInfo().memberId(u"Refresh"), InvokeKind::Method, {}); });
  }
}

// The sheet gets one of three contents: a hint when nothing is selected, place and size alone for
// a control without a ControlSite, or the members together with place and size.
void DesignerWindow::showSelected(const QString& name) {
  if (!surface_->hasForm() || name.isEmpty()) {
    sheet_->setControl(nullptr, {}, tr("Select a control on the form to see its properties."));
    return;
  }
  // Its place and size, as the form holds them.
  PropertySheet::Placement placement;
  // The control is looked up by name at each call and no pointer to it is kept, since the
  // surface's form can be replaced. A name no longer found reads as an empty rectangle.
  placement.read = [this, name] {
    const FormControl* placed = surface_->form().findControl(name.toStdU16String());
    return placed != nullptr ? placed->bounds : TwipsRect{};
  };
  placement.write = [this, name](const TwipsRect& bounds) { surface_->place(name, bounds); };
  auto* site = qobject_cast<ControlSite*>(surface_->host().controlWidget(name.toStdU16String()));
  if (site == nullptr) {
    sheet_->setControl(nullptr, name,
                       tr("%1 has no members of its own to set at design time; drag it or its "
                          "handles to place it.")
                           .arg(name),
                       std::move(placement));
    return;
  }
  sheet_->setControl(&site->control(), name, {}, std::move(placement));
}

// Starts from the surface's copy, which has the current places and sizes, and replaces only the
// properties of controls that have a ControlSite. The loop walks the surface's form while writing
// to the copy, so findControl looks for a name the copy also has.
FormFile DesignerWindow::formToSave() const {
  FormFile form = surface_->form();
  for (const FormControl& placed : surface_->form().controls()) {
    const auto* site =
        qobject_cast<const ControlSite*>(surface_->host().controlWidget(placed.name));
    if (site != nullptr) form.findControl(placed.name)->properties = savedSetOf(placed, *site);
  }
  return form;
}

// Gathers the names of the members changed since loading and leaves it to saved_set::merged to
// combine the set as loaded with the one written now. A name can be listed twice, once from a
// notice and once from the comparison.
PropertyBag DesignerWindow::savedSetOf(const FormControl& placed, const ControlSite& site) const {
  PropertyBag written;
  site.control().UserControl_WriteProperties(written);
  // The changes since the form was read: the notices since then (those the control sent while
  // reading its set are not the designer's), and what now saves otherwise than it did then
  // although no notice said so (a Path the control refused to list, but holds).
  const std::vector<std::u16string>& notices = site.propertyChanges();
  const auto found = noticesAtLoad_.find(&site);
  // With 3 notices at load and 5 now, first is 3 and the notices at indexes 3 and 4 count as
  // changes. A site without a record counts as having none.
  const std::size_t first = found == noticesAtLoad_.end() ? notices.size() : found->second;
  std::vector<std::u16string> changed(notices.begin() + static_cast<std::ptrdiff_t>(first),
                                      notices.end());
  const auto atLoad = writtenAtLoad_.find(&site);
  if (atLoad != writtenAtLoad_.end()) {
    const PropertyBag& before = atLoad->second;
    // This pass finds entries that are new or have another value; the next finds those written at
    // load but no longer. The empty default is never compared, as contains is checked first.
    for (const auto& [name, value] : written.entries()) {
      if (!before.contains(name) || !(before.ReadProperty(name, {}) == value))
        changed.push_back(name);
    }
    for (const auto& [name, value] : before.entries()) {
      if (!written.contains(name)) changed.push_back(name);
    }
  }
  return saved_set::merged(placed, {.written = written,
                                    .members = site.control().typeInfo(),
                                    .readWhole = site.propertiesComplete(),
                                    .changedSinceRead = changed});
}

// A cancelled dialog gives false, which run and the closing question both take as a reason to
// stop.
bool DesignerWindow::save() {
  if (!fileName_.isEmpty()) return saveAs(fileName_);
  const QString name =
      QFileDialog::getSaveFileName(this, tr("Save form"), displayName_, tr("Forms (*.json)"));
  return !name.isEmpty() && saveAs(name);
}

// The form is built inside the guard, so an error there is reported like one from writing. The
// file name and the kept document change only after success; a failed save leaves the form
// modified and tied to its former file.
bool DesignerWindow::saveAs(const QString& fileName) {
  const bool saved = errors_.guard([&] { formToSave().write(systemFileName(fileName)); });
  if (saved) {
    fileName_ = fileName;
    displayName_ = QFileInfo(fileName).fileName();
    keepSavedDocument();
  }
  return saved;
}

void DesignerWindow::askBeforeReverting() {
  if (!isModified()) {
    revert();
    return;
  }
  if (revertQuestion_) {
    revertQuestion_->raise();
    return;
  }
  // windowTitle() returns the title with its [*] placeholder still in it, so it is taken out for
  // the box.
  auto* box = new QMessageBox(
      QMessageBox::Question, windowTitle().remove(QStringLiteral("[*]")),
      fileName_.isEmpty() ? tr("The form has unsaved changes. Drop them and start again from the "
                               "form as it was opened?")
                          : tr("The form has unsaved changes. Drop them and read the form file "
                               "again?"),
      QMessageBox::Discard | QMessageBox::Cancel, this);
  box->setDefaultButton(QMessageBox::Cancel);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
    // After the box has gone: the revert loads the form anew, and this box with it.
    if (box->standardButton(button) == QMessageBox::Discard)
      QTimer::singleShot(0, this, &DesignerWindow::revert);
  });
  revertQuestion_ = box;
  box->open();
}

// A form from openForm that has since been saved has a file name, so it reverts to that file and
// not to unsavedForm_. A failed read is reported and leaves the form on the surface alone.
void DesignerWindow::revert() {
  if (fileName_.isEmpty()) {
    load(unsavedForm_);
    return;
  }
  FormFile form;
  if (errors_.guard([&] { FormFile::read(systemFileName(fileName_), form); })) load(form);
}

void DesignerWindow::run() {
  // The runner is given a file name, so a form without a file must be saved even when it is
  // unmodified.
  if ((isModified() || fileName_.isEmpty()) && !save()) return;
  // A program that cannot be started is a run-time error of the user's action, told as others.
  if (runner_) errors_.guard([&] { runner_(fileName_); });
}

// The error is swallowed because this runs after every change notice and would otherwise report
// again and again.
std::optional<std::string> DesignerWindow::documentToSave() const {
  std::optional<std::string> document;
  try {
    document = formToSave().toJson();
  } catch (const RuntimeError&) {
    // What the form holds cannot be written (a save would report why): not what was saved.
  }
  return document;
}

void DesignerWindow::keepSavedDocument() {
  savedDocument_ = documentToSave();
  setModified(false);
}

// A document missing on either side counts as modified, since there is then nothing to compare.
void DesignerWindow::updateModified() {
  const std::optional<std::string> document = documentToSave();
  setModified(!document || !savedDocument_ || *document != *savedDocument_);
}

void DesignerWindow::setModified(bool modified) {
  setWindowModified(modified);
  updateTitle();
}

void DesignerWindow::updateTitle() {
  const QString form =
      surface_->hasForm() ? QString::fromStdU16String(surface_->form().name()) : QString();
  // Form1 from main.json gives "Form1 (main.json)[*] - Tessaview designer"; Qt shows the [*] as a
  // mark only while the window is modified. Passing both texts to one arg call keeps a %2 in the
  // form's name from being replaced.
  setWindowTitle(tr("%1 (%2)[*] - Tessaview designer").arg(form, displayName_));
}

void DesignerWindow::closeEvent(QCloseEvent* event) {
  if (!isModified() || closing_) {
    event->accept();
    return;
  }
  // The box opens without waiting, so this close has to be refused now; the answer calls close
  // again with closing_ set.
  event->ignore();
  askBeforeClosing();
}

void DesignerWindow::askBeforeClosing() {
  if (closeQuestion_) {
    closeQuestion_->raise();
    return;
  }
  auto* box = new QMessageBox(QMessageBox::Question, windowTitle().remove(QStringLiteral("[*]")),
                              tr("The form has unsaved changes. Save them before closing?"),
                              QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box->setDefaultButton(QMessageBox::Save);
  box->setAttribute(Qt::WA_DeleteOnClose);
  connect(box, &QMessageBox::buttonClicked, this, [this, box](QAbstractButton* button) {
    switch (box->standardButton(button)) {
      case QMessageBox::Save:
        // A failed or cancelled save keeps the designer open with its changes.
        if (!save()) return;
        break;
      case QMessageBox::Discard:
        break;
      default:
        return;  // Cancel: the designer stays open, changes and all
    }
    // After Discard the form is still modified, so this flag is what lets the second close
    // through. The timer delays that close until the box has finished handling its click.
    closing_ = true;
    QTimer::singleShot(0, this, &QWidget::close);
  });
  closeQuestion_ = box;
  box->open();
}

}  // namespace tessaview

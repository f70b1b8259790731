#include "tessaview/qt/tessaview_widget.hpp"

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMetaMethod>
#include <QVBoxLayout>
#include <algorithm>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/accessibility.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/logging.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

// The size of a newly placed control, 4800 x 3600 twips, in pixels at 96 dots per inch.
constexpr QSize kDesignSize(320, 240);

QString toQString(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

TessaviewWidget::TessaviewWidget(QWidget* parent)
    : QWidget(parent),
      errors_(new RunTimeErrorReport(this, this)),
      site_(new ControlSite(*errors_, fontFromQFont(font()), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(site_);
  site_->createTessaview(nullptr);
  setFocusProxy(&site_->listViewWidget());
  setAccessibleRole(*this, QAccessible::Grouping);
  setAccessibleName(tr("File list"));
  toldPath_ = path();
  toldPattern_ = pattern();
  toldMultiSelection_ = multiSelection();
  errors_->setHandler([this](const RuntimeError& error) {
    if (isSignalConnected(QMetaMethod::fromSignal(&TessaviewWidget::runtimeError))) {
      emit runtimeError(error.number(), QString::fromUtf8(error.what()));
    } else {
      qCWarning(tessaviewLog, "Run-time error %d: %s", error.number(),
                terminalUtf8(decodeFileName(error.fullMessage())).c_str());
    }
    return true;
  });
  connectSignals();
}

// The site and its control refer to the report, so they go first.
TessaviewWidget::~TessaviewWidget() {
  errors_->setHandler(nullptr);
  delete site_;
}

void TessaviewWidget::connectSignals() {
  connect(site_, &ControlSite::changeNotified, this, &TessaviewWidget::changeNoticed);
  ListViewWidget& view = site_->listViewWidget();
  connect(&view, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit fileActivated(filePathAt(index));
  });
  connect(&view, &ListViewWidget::contextMenuRequested, this,
          [this](int row, const QPoint& globalPosition) {
            emit contextMenuRequested(row, row < 0 ? QString() : filePath(row), globalPosition);
          });
  connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { emit currentFileChanged(filePathAt(current)); });
}

// ---------------------------------------------------------------------------------------------
// Properties

QString TessaviewWidget::path() const { return toQString(control().Path()); }

void TessaviewWidget::setPath(const QString& path) {
  run([&] { control().setPath(path.toStdU16String()); });
}

QString TessaviewWidget::pattern() const { return toQString(control().Pattern()); }

void TessaviewWidget::setPattern(const QString& pattern) {
  run([&] { control().setPattern(pattern.toStdU16String()); });
}

bool TessaviewWidget::isWatching() const { return site_->listViewWidget().isWatching(); }

void TessaviewWidget::setWatching(bool watching) {
  if (watching == isWatching()) return;
  site_->listViewWidget().setWatching(watching);
  emit watchingChanged(watching);
}

bool TessaviewWidget::multiSelection() const { return control().MultiSelect(); }

void TessaviewWidget::setMultiSelection(bool multiSelection) {
  run([&] { control().setMultiSelect(multiSelection); });
}

void TessaviewWidget::refresh() {
  if (run([this] { control().Refresh(); })) emit listingFinished(rowCount());
}

// Every successful assignment ends with the control's change notice; Path and Pattern have
// listed by then.
void TessaviewWidget::changeNoticed(const QString& name) {
  tellChangedProperties();
  const std::u16string property = name.toStdU16String();
  if (equalsIgnoringCase(property, u"Path") || equalsIgnoringCase(property, u"Pattern")) {
    emit listingFinished(rowCount());
  }
}

void TessaviewWidget::tellChangedProperties() {
  // Path and Pattern are stored before the listing, so a failed listing changes them too.
  if (const QString now = path(); now != toldPath_) {
    toldPath_ = now;
    emit pathChanged(now);
  }
  if (const QString now = pattern(); now != toldPattern_) {
    toldPattern_ = now;
    emit patternChanged(now);
  }
  if (const bool now = multiSelection(); now != toldMultiSelection_) {
    toldMultiSelection_ = now;
    emit multiSelectionChanged(now);
  }
}

template <typename Action>
bool TessaviewWidget::run(Action&& action) {
  const bool ranToEnd = errors_->guard(std::forward<Action>(action));
  tellChangedProperties();
  return ranToEnd;
}

// ---------------------------------------------------------------------------------------------
// Rows

int TessaviewWidget::rowCount() const { return model()->rowCount(); }

QString TessaviewWidget::filePathAt(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return index.data(ListViewItemModel::FilePathRole).toString();
}

QString TessaviewWidget::filePath(int row) const { return filePathAt(model()->index(row, 0)); }

QString TessaviewWidget::currentFilePath() const { return filePathAt(view()->currentIndex()); }

QStringList TessaviewWidget::selectedFilePaths() const {
  QModelIndexList rows = view()->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList paths;
  paths.reserve(rows.size());
  for (const QModelIndex& row : std::as_const(rows)) paths.append(filePathAt(row));
  return paths;
}

QByteArray TessaviewWidget::filePathBytes(int row) const { return model()->filePathBytes(row); }

QList<QUrl> TessaviewWidget::selectedFileUrls() const {
  QModelIndexList rows = view()->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QList<QUrl> urls;
  urls.reserve(rows.size());
  for (const QModelIndex& row : std::as_const(rows)) urls.append(model()->fileUrl(row.row()));
  return urls;
}

ListViewItemModel* TessaviewWidget::model() const { return &site_->listViewWidget().itemModel(); }

QAbstractItemView* TessaviewWidget::view() const { return &site_->listViewWidget(); }

Tessaview& TessaviewWidget::control() const { return site_->control(); }

QSize TessaviewWidget::sizeHint() const { return kDesignSize; }

// A font given to the widget is the list's font, as a Qt program expects of a widget.
void TessaviewWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    run([this] { control().setFont(fontFromQFont(font())); });
  }
}

}  // namespace tessaview

#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <span>

#include "tessaview/automation/container.hpp"
#include "tessaview/tessaview_forms_export.hpp"

namespace tessaview {

struct EventInfo;

// The designer's pane for the events a control raises at design time: one line an event with its
// name, its id and its arguments as passed ("MouseDown (6): Button=1, Shift=0, x=12, y=7.5"). At
// design time no form code runs, so this is where the person designing sees what the control
// would raise. The pane keeps the latest kMaxLines lines, since MouseMove alone can raise
// hundreds a second.
class TESSAVIEW_FORMS_EXPORT EventLog : public QPlainTextEdit {
  Q_OBJECT

 public:
  static constexpr int kMaxLines = 1000;

  explicit EventLog(QWidget* parent = nullptr);

  void logEvent(const EventInfo& event, std::span<const ArgumentRef> arguments);
  static QString eventLine(const EventInfo& event, std::span<const ArgumentRef> arguments);

 signals:
  void eventLogged(const QString& line);
};

}  // namespace tessaview

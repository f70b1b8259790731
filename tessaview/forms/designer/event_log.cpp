/*
 * Turns an event and its arguments into one line of text, appends it to a read-only pane and then
 * emits the same line for listeners.
 */
#include "tessaview/forms/designer/event_log.hpp"

#include <QStringList>
#include <variant>

#include "tessaview/automation/automation.hpp"
#include "tessaview/automation/variant.hpp"

namespace tessaview {
namespace {

QString argumentText(const ArgumentRef& argument) {
  // The value the reference points at now, in the text a Variant of that type gives.
  const Variant value = std::visit([](const auto* storage) { return Variant(*storage); }, argument);
  return QString::fromStdU16String(value.toText());
}

}  // namespace

EventLog::EventLog(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setMaximumBlockCount(kMaxLines);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setPlaceholderText(tr("Events the control raises at design time appear here."));
}

QString EventLog::eventLine(const EventInfo& event, std::span<const ArgumentRef> arguments) {
  QStringList parts;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    // An argument beyond the declared parameters is still shown, under the name "?": a third value
    // of 5 for an event declaring two parameters reads "?=5".
    const QString name = i < event.parameters.size()
                             ? QString::fromStdU16String(event.parameters[i].name)
                             : QStringLiteral("?");
    parts << name + u'=' + argumentText(arguments[i]);
  }
  QString line = QStringLiteral("%1 (%2)").arg(QString::fromStdU16String(event.name)).arg(event.id);
  // An event without arguments ends after its id, with no colon.
  if (!parts.isEmpty()) line += QStringLiteral(": ") + parts.join(QStringLiteral(", "));
  return line;
}

// The signal comes after the append, so a listener finds the line already in the pane.
void EventLog::logEvent(const EventInfo& event, std::span<const ArgumentRef> arguments) {
  const QString line = eventLine(event, arguments);
  appendPlainText(line);
  emit eventLogged(line);
}

}  // namespace tessaview

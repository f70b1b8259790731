// tessaview-demo [--design] [--watch] [--form FILE] [--screenshot FILE.png] [--trace FILE]
//                [Qt options]
//
// Opens Form1 (or the form of FILE) in run mode, or with --design in the designer. With
// --screenshot, or where there is no display, the window is rendered offscreen once it has
// started, written as a PNG whose path is printed, and the program ends. With --trace, what the
// form's controls do is appended to FILE, one line an event (demo/event_trace.hpp); FILE must be
// a regular file (75 otherwise), and a trace that stopped on an error ends the program with
// status 1. With --watch the list follows changes to the files of the folder it shows. Qt's own
// options (-style, -reverse, -platform and the rest) go to Qt.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <variant>

#include "demo/event_trace.hpp"
#include "demo/form1.hpp"
#include "demo/form1_document.hpp"
#include "tessaview/automation/form_file.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/base/unexpected_error.hpp"
#include "tessaview/forms/designer/designer_window.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace {

constexpr const char* kUsage =
    "usage: tessaview-demo [--design] [--watch] [--form FILE] [--screenshot FILE.png] [--trace "
    "FILE] [Qt options]\n"
    "  --design          open the form in the designer instead of running it\n"
    "  --watch           refresh the list when files change in the folder it shows\n"
    "  --form FILE       the form file (default: the built-in Form1)\n"
    "  --screenshot PNG  draw the window offscreen into PNG, print its path and end\n"
    "  --trace FILE      append what the form's controls do to FILE, one line an event\n";

struct Options {
  bool help = false;
  bool design = false;
  bool watch = false;
  std::optional<std::string> formFile;    // bytes, as given
  std::optional<std::string> screenshot;  // bytes, as given
  std::optional<std::string> trace;       // bytes, as given
};

// The options, or what is wrong with them (an option the program does not know, or one without
// the value it takes).
std::variant<Options, std::string> parseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      options.help = true;
      continue;
    }
    if (argument == "--") continue;  // the end of options; the program takes no other arguments
    if (argument == "--design") {
      options.design = true;
      continue;
    }
    if (argument == "--watch") {
      options.watch = true;
      continue;
    }
    std::optional<std::string>* value = argument == "--form"         ? &options.formFile
                                        : argument == "--screenshot" ? &options.screenshot
                                        : argument == "--trace"      ? &options.trace
                                                                     : nullptr;
    if (value == nullptr) return "unknown option " + std::string(argument);
    if (i + 1 >= argc) return std::string(argument) + " needs a value";
    *value = argv[++i];
  }
  return options;
}

void reportError(const tessaview::RuntimeError& error) {
  // Escaped for the terminal: the message may quote names the form file chose.
  std::fprintf(stderr, "tessaview-demo: Run-time error %d: %s\n", error.number(),
               tessaview::terminalUtf8(tessaview::decodeFileName(error.fullMessage())).c_str());
}

QString screenshotPath(const Options& options, const char* fallbackName) {
  return options.screenshot ? QFile::decodeName(options.screenshot->c_str())
                            : QDir::temp().filePath(QString::fromLatin1(fallbackName));
}

// Run starts this program again on the saved file, in run mode, beside the designer.
// A program that cannot be started (moved or deleted since it started) is run-time error 75,
// which the designer reports.
void runForm(const QString& formFile) {
  QProcess program;
  program.setProgram(QCoreApplication::applicationFilePath());
  program.setArguments({QStringLiteral("--form"), formFile});
  if (!program.startDetached()) {
    throw tessaview::RuntimeError(tessaview::error::PathFileAccessError,
                                  QFile::encodeName(program.program()).toStdString() + ": " +
                                      program.errorString().toStdString());
  }
}

bool hasDisplay() {
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Without a display, or for a screenshot, the window is drawn offscreen (unless told otherwise,
// by the environment or by Qt's -platform option). Chosen before Qt reads its options, so the
// arguments are only looked at here.
void choosePlatform(int argc, char** argv) {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
  bool screenshot = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument.starts_with("--")) argument.remove_prefix(1);  // Qt takes "--style" as "-style"
    if (argument == "-platform" || argument.starts_with("-platform=")) return;
    screenshot = screenshot || argument == "-screenshot";
  }
  if (screenshot || !hasDisplay()) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// --help is answered before Qt starts, so that it works where no window can be opened.
bool asksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") return true;
  }
  return false;
}

// The window as a PNG file. A file that cannot be written is a numbered error with the system's
// cause (76 for a folder that is not there, 70 for one that may not be written, 61 for a full
// disk), as every other error of the program is.
int writeScreenshot(QWidget& window, const QString& path) {
  QCoreApplication::processEvents();  // the show, the sizing and the first layout
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !window.grab().save(&buffer, "PNG")) {
    reportError(tessaview::RuntimeError(tessaview::error::OutOfMemory, "the window's picture"));
    return 1;
  }
  const QByteArray name = QFile::encodeName(path);
  std::FILE* file = std::fopen(name.constData(), "wb");
  bool failed = file == nullptr;
  int cause = failed ? errno : 0;
  if (file != nullptr) {
    const auto size = static_cast<std::size_t>(png.size());
    const auto noteFailure = [&] {
      if (!failed) cause = errno;
      failed = true;
    };
    if (std::fwrite(png.constData(), 1, size, file) != size) noteFailure();
    if (std::fflush(file) != 0) noteFailure();
    if (std::fclose(file) != 0) noteFailure();
  }
  if (failed) {
    reportError(tessaview::RuntimeError::fromErrno(cause != 0 ? cause : EIO, name.toStdString()));
    return 1;
  }
  std::printf("%s\n", QFile::encodeName(QDir(path).absolutePath()).constData());
  return 0;
}

}  // namespace

int design(const Options& options, const tessaview::FormFile& builtInForm, bool offscreen) {
  tessaview::RunTimeErrorReport errors;
  tessaview::DesignerWindow designer(errors);
  designer.setRunner(runForm);
  try {
    if (options.formFile) {
      designer.openFile(QFile::decodeName(options.formFile->c_str()));
    } else {
      designer.openForm(builtInForm, QStringLiteral("form1.json"));
    }
  } catch (const tessaview::RuntimeError& error) {
    reportError(error);
    return 1;
  }
  designer.show();
  if (options.screenshot || offscreen) {
    return writeScreenshot(designer, screenshotPath(options, "tessaview-designer.png"));
  }
  return QApplication::exec();
}

int runDemo(int& argc, char** argv) {
  if (asksForHelp(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  choosePlatform(argc, argv);
  // Qt takes its own options out of argv; what is left is the program's.
  QApplication application(argc, argv);
  const std::variant<Options, std::string> parsed = parseOptions(argc, argv);
  if (const std::string* complaint = std::get_if<std::string>(&parsed)) {
    // Escaped for the terminal: the complaint quotes what was typed.
    std::fprintf(stderr, "tessaview-demo: %s\n",
                 tessaview::terminalUtf8(tessaview::decodeFileName(*complaint)).c_str());
    std::fputs(kUsage, stderr);
    return 2;
  }
  const Options* options = &std::get<Options>(parsed);
  const bool offscreen = QGuiApplication::platformName() == QStringLiteral("offscreen");

  QApplication::setApplicationName(QStringLiteral("tessaview-demo"));
  tessaview::registerFontSubstitutions();

  tessaview::FormFile form;
  if (options->design) {
    tessaview::FormFile::parse(tessaview::demo::kForm1Document, form);
    return design(*options, form, offscreen);
  }
  try {
    if (options->formFile) {
      tessaview::FormFile::read(tessaview::decodeFileName(*options->formFile), form);
    } else {
      tessaview::FormFile::parse(tessaview::demo::kForm1Document, form);
    }
  } catch (const tessaview::RuntimeError& error) {
    reportError(error);
    return 1;
  }

  tessaview::RunTimeErrorReport errors;
  std::optional<tessaview::demo::EventTrace> trace;
  std::optional<tessaview::demo::Form1> form1;
  try {
    if (options->trace) trace.emplace(*options->trace);
    form1.emplace(form, errors, trace ? &*trace : nullptr);
  } catch (const tessaview::RuntimeError& error) {
    reportError(error);
    return 1;
  }
  if (options->watch) form1->window().controlSite(u"Tessaview1").listViewWidget().setWatching(true);
  form1->start();

  const int status =
      options->screenshot || offscreen
          ? writeScreenshot(form1->window(), screenshotPath(*options, "tessaview-demo.png"))
          : QApplication::exec();
  // A trace that stopped on an error is a run that did not do all it was asked.
  return status == 0 && trace && trace->stopped() ? 1 : status;
}

int main(int argc, char** argv) {
  // An error that nothing caught ends the program with a numbered error, never an abort.
  tessaview::endWithNumberedErrorOnTerminate("tessaview-demo: Run-time error ");
  try {
    return runDemo(argc, argv);
  } catch (...) {
    reportError(tessaview::unexpectedError(std::current_exception()));
    return 1;
  }
}

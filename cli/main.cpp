// tessaview-list: the control in a headless host. Reads the control's saved set (from a form
// file, or a new control's), applies Path and Pattern as part of it, lists the folder once,
// simulates header clicks, and prints the rows in list order.

#include <fcntl.h>
#include <getopt.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/list_printer.hpp"
#include "cli/windows_console.hpp"
#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/base/unexpected_error.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/files/file_list_box.hpp"
#include "tessaview/version.hpp"

namespace tessaview {
namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr char16_t kControlClass[] = u"Velmont.Tessaview";
constexpr char kStandardOutput[] = "standard output";
constexpr char kVersionText[] =
    "tessaview-list " TESSAVIEW_VERSION_STRING
    "\n"
    "Copyright (c) 2026 The Tessaview authors\n"
    "Licence: MIT. This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr char kUsage[] =
    "usage: tessaview-list [OPTION]... FOLDER\n"
    "Lists the files of FOLDER that match a pattern, as the file-list control shows them.\n"
    "\n"
    "  --pattern=P       the files to list: wildcard patterns separated by \";\"\n"
    "                    (default the form's pattern, else \"*.*\")\n"
    "  --sort=COLUMN     sort by COLUMN (name, ext, size, date or attr) ascending,\n"
    "                    as a first click on its header does\n"
    "  -r, --reverse     with --sort, descending, as a second click does\n"
    "  --click=N         click the header of column N (1 to 5) after listing (and after\n"
    "                    --sort); repeatable\n"
    "  --tsv             one row a line, fields separated by tabs, escaped losslessly\n"
    "  --json            one JSON object a row (name, extension, size, date, time,\n"
    "                    attributes, tag)\n"
    "  -0, --null        end each row with NUL instead of newline (with --tsv or --json)\n"
    "  --tag             add each row's date key as the last field\n"
    "  --form=FILE       read the control's saved properties from the form file FILE\n"
    "  --save-form=FILE  write the control's properties to the form file FILE at the end\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and the licence, and exit\n"
    "\n"
    "Environment:\n"
    "  TESSAVIEW_LIST_THREADS=N  the threads that share the listing's look-ups, 1 to 64;\n"
    "                            0 or unset, the control chooses\n"
    "  TZ                        the time zone of the dates\n"
    "\n"
    "Exit status: 0 when every row was listed and printed, 1 after a numbered error\n"
    "(\"tessaview-list: error N: message\" on standard error), 2 for wrong usage.\n";

struct Arguments {
  std::optional<std::string> pattern;
  int sortColumn = 0;  // 0: no --sort
  bool reverse = false;
  std::vector<int> clicks;
  bool tsv = false;
  bool json = false;
  bool null = false;
  bool tag = false;
  std::optional<std::string> formFile;
  std::optional<std::string> saveFormFile;
  std::string folder;
  std::size_t listingThreads = 0;  // 0: the control chooses
};

// A message for standard error, which is a terminal as often as standard output: what a form
// file or a folder put in it (a control's name, a file's) is escaped as the table's names are,
// so that it cannot steer the terminal either.
std::string terminalText(std::string_view utf8) { return terminalUtf8(decodeFileName(utf8)); }

[[noreturn]] void usageError(const std::string& complaint) {
  std::fprintf(stderr, "tessaview-list: %s\n%s", terminalText(complaint).c_str(),
               "usage: tessaview-list [OPTION]... FOLDER\n"
               "Try 'tessaview-list --help' for more information.\n");
  std::exit(kExitUsage);
}

// --help and --version write to standard output and end the program; a failed write is an error.
[[noreturn]] void printAndExit(const std::string& text) {
  const bool written = std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0;
  if (!written) {
    const RuntimeError failure = RuntimeError::fromErrno(errno, kStandardOutput);
    std::fprintf(stderr, "tessaview-list: error %d: %s\n", failure.number(),
                 terminalText(failure.fullMessage()).c_str());
    std::exit(kExitError);
  }
  std::exit(0);
}

int columnNumber(const char* text) {
  if (std::strlen(text) != 1 || text[0] < '1' || text[0] > '5')
    usageError("--click takes a column from 1 to 5");
  return text[0] - '0';
}

// --sort's column, by the name of what it shows.
int sortColumn(std::string_view text) {
  constexpr std::string_view kColumns[] = {"name", "ext", "size", "date", "attr"};
  for (std::size_t column = 0; column < std::size(kColumns); ++column) {
    if (text == kColumns[column]) return static_cast<int>(column) + 1;
  }
  usageError("--sort takes name, ext, size, date or attr");
}

// TESSAVIEW_LIST_THREADS: the threads that share the look-ups, for comparing the threaded
// listing with the single-threaded one; unset or empty, the control chooses.
std::size_t listingThreadsFromEnvironment() {
  constexpr char kVariable[] = "TESSAVIEW_LIST_THREADS";
  constexpr std::size_t kMost = FileListBox::kMaxLookUpThreads;
  const char* text = std::getenv(kVariable);
  if (text == nullptr || *text == '\0') return 0;
  std::size_t threads = 0;
  const char* const end = text + std::strlen(text);
  const auto [stop, failure] = std::from_chars(text, end, threads);
  if (failure != std::errc() || stop != end || threads > kMost) {
    usageError(std::string(kVariable) + " takes a number of threads from 0 to " +
               std::to_string(kMost));
  }
  return threads;
}

enum OptionCode : int {
  kPattern = 256,
  kClick,
  kSort,
  kTsv,
  kJson,
  kTag,
  kForm,
  kSaveForm,
  kVersionOption,
};

constexpr option kOptions[] = {
    {"pattern", required_argument, nullptr, kPattern},
    {"click", required_argument, nullptr, kClick},
    {"sort", required_argument, nullptr, kSort},
    {"reverse", no_argument, nullptr, 'r'},
    {"tsv", no_argument, nullptr, kTsv},
    {"json", no_argument, nullptr, kJson},
    {"null", no_argument, nullptr, '0'},
    {"tag", no_argument, nullptr, kTag},
    {"form", required_argument, nullptr, kForm},
    {"save-form", required_argument, nullptr, kSaveForm},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersionOption},
    {nullptr, 0, nullptr, 0},
};

// What getopt_long refused in `given`: a long option it knows that was given a value (optopt
// names it), an abbreviation of several long options, or an option it does not know.
std::string optionComplaint(const std::string& given) {
  const bool longOption = given.starts_with("--");
  if (!longOption) {
    return "unknown option " +
           (optopt > 0 && optopt < 256 ? std::string("-") + static_cast<char>(optopt) : given);
  }
  const std::string name = given.substr(0, given.find('='));
  if (optopt != 0) return name + " takes no value";
  const std::string_view typed = std::string_view(name).substr(2);
  int matches = 0;
  for (const option& known : kOptions) {
    if (known.name != nullptr && std::string_view(known.name).starts_with(typed)) ++matches;
  }
  return matches > 1 ? name + " is ambiguous" : "unknown option " + name;
}

Arguments parseArguments(int argc, char** argv) {
  Arguments arguments;
  opterr = 0;  // the complaints below name the program the same way whatever argv[0] is
  int code;
  while ((code = getopt_long(argc, argv, ":hr0", kOptions, nullptr)) != -1) {
    const std::string given = argv[optind - 1];
    switch (code) {
      case kPattern:
        arguments.pattern = optarg;
        break;
      case kClick:
        arguments.clicks.push_back(columnNumber(optarg));
        break;
      case kSort:
        arguments.sortColumn = sortColumn(optarg);
        break;
      case 'r':
        arguments.reverse = true;
        break;
      case kTsv:
        arguments.tsv = true;
        break;
      case kJson:
        arguments.json = true;
        break;
      case '0':
        arguments.null = true;
        break;
      case kTag:
        arguments.tag = true;
        break;
      case kForm:
        arguments.formFile = optarg;
        break;
      case kSaveForm:
        arguments.saveFormFile = optarg;
        break;
      case 'h':
        printAndExit(kUsage);
      case kVersionOption:
        printAndExit(kVersionText);
      case ':':
        usageError(given.substr(0, given.find('=')) + " needs a value");
      default:
        usageError(optionComplaint(given));
    }
  }
  if (optind == argc) usageError("expected a FOLDER");
  if (optind + 1 != argc) usageError("expected one FOLDER, got " + std::to_string(argc - optind));
  arguments.folder = argv[optind];
  // As for other tools, an empty name names no folder (the control's empty Path is another
  // matter: it lists the current folder).
  if (arguments.folder.empty()) usageError("FOLDER is empty");
  if (arguments.tsv && arguments.json) usageError("--tsv and --json exclude each other");
  if (arguments.null && !arguments.tsv && !arguments.json) usageError("-0 needs --tsv or --json");
  if (arguments.reverse && arguments.sortColumn == 0) usageError("--reverse needs --sort");
  arguments.listingThreads = listingThreadsFromEnvironment();
  return arguments;
}

// The first control of the control's class in a form file. A form whose controls are all of
// other classes holds no saved set of this control, and reading another class's set as its own
// would apply entries that mean something else: it raises 13.
FormControl& findControl(FormFile& form, const std::string& formFile) {
  for (const FormControl& control : form.controls()) {
    if (equalsIgnoringCase(control.className, kControlClass))
      return *form.findControl(control.name);
  }
  if (form.controls().empty()) throw RuntimeError(error::FileNotFound, "no control in " + formFile);
  const FormControl& first = form.controls().front();
  throw RuntimeError(error::TypeMismatch, "control \"" + toDisplayUtf8(first.name) + "\" in " +
                                              formFile + " is of class \"" +
                                              toDisplayUtf8(first.className) + "\", not \"" +
                                              toDisplayUtf8(kControlClass) + "\"");
}

// The control's saved set: read from the form file, or the one a new control writes. Gives the
// set's place in form, where a later save writes the control back.
FormControl& savedControl(HeadlessContainer& site, const std::optional<std::string>& formFile,
                          FormFile& form) {
  if (formFile) {
    FormFile::read(decodeFileName(*formFile), form);
    return findControl(form, *formFile);
  }
  form.setName(u"Form1");
  form.setCaption(u"Form1");
  FormControl fresh;
  fresh.name = u"Tessaview1";
  fresh.className = kControlClass;
  fresh.bounds = {0, 0, Tessaview::kDesignWidthTwips, Tessaview::kDesignHeightTwips};
  site.createNew();
  site.save(fresh.properties);
  return form.addControl(std::move(fresh));
}

// Lists once: Path and Pattern are entries of the set the control reads, which fills no list,
// and the one Refresh after it lists the folder with both.
// An entry the control cannot read is named with its control, as the form reader names entries.
void loadAndList(HeadlessContainer& site, Tessaview& control, const Arguments& arguments,
                 const FormControl& saved) {
  PropertyBag applied = saved.properties;
  applied.setEntry(u"Path", Variant(decodeFileName(arguments.folder)));
  if (arguments.pattern) applied.setEntry(u"Pattern", Variant(decodeFileName(*arguments.pattern)));
  try {
    site.load(applied);
  } catch (const RuntimeError& failure) {
    throw failure.at("control \"" + toDisplayUtf8(saved.name) + "\"", ", ");
  }
  control.Refresh();
}

void reportError(const RuntimeError& failure) {
  std::fprintf(stderr, "tessaview-list: error %d: %s\n", failure.number(),
               terminalText(failure.fullMessage()).c_str());
}

// Prints the rows the list holds and flushes them; a write that fails is reported, and so is
// running out of memory while the rows are formatted.
bool printRows(const ListPrinter& printer) {
  try {
    printer.print(stdout, kStandardOutput);
    if (std::fflush(stdout) != 0) throwFromErrno(errno, kStandardOutput);
    return true;
  } catch (...) {
    reportError(unexpectedError(std::current_exception()));
    return false;
  }
}

// --sort: a click on the column's header, as on a column the list is not sorted by (ascending),
// and with --reverse a second one (descending). A list is sorted by its first column from the
// start, so a first click there would reverse it: the list's sort column is moved off the
// column first, which sorts nothing.
void sortByColumn(Tessaview& control, int column, bool reverse) {
  ListView& view = control.listView();
  const auto sortKey = static_cast<int16_t>(column - 1);
  if (view.SortKey() == sortKey) view.setSortKey(sortKey == 0 ? 1 : 0);
  const auto header = control.ColumnHeaders()->Item(column);
  view.raiseColumnClick(header);
  if (reverse) view.raiseColumnClick(header);
}

int run(const Arguments& arguments) {
  HeadlessContainer site;
  Tessaview control(site);
  site.site(control);
  control.setListingThreads(arguments.listingThreads);
  ListPrinter printer(control.listView(), {.tsv = arguments.tsv,
                                           .withTag = arguments.tag,
                                           .json = arguments.json,
                                           .terminator = arguments.null ? '\0' : '\n'});
  std::optional<RuntimeError> failure;
  try {
    FormFile form;
    FormControl& saved = savedControl(site, arguments.formFile, form);
    loadAndList(site, control, arguments, saved);
    if (arguments.sortColumn != 0) sortByColumn(control, arguments.sortColumn, arguments.reverse);
    for (int column : arguments.clicks) {
      control.listView().raiseColumnClick(control.ColumnHeaders()->Item(column));
    }
    if (arguments.saveFormFile) {
      site.save(saved);
      form.write(decodeFileName(*arguments.saveFormFile));
    }
  } catch (...) {
    // Running out of memory at any step (listing, sorting, saving) is error 7 like any other.
    failure = unexpectedError(std::current_exception());
  }
  // The rows come first and are flushed before the error, so that the two never interleave. An
  // error before any row prints nothing, not even the captions; after running out of memory the
  // rows may be half sorted, and are not printed either.
  const bool printing = !failure || (failure->number() != error::OutOfMemory &&
                                     control.listView().ListItems()->Count() > 0);
  const bool printed = !printing || printRows(printer);
  if (failure) reportError(*failure);
  return printed && !failure ? 0 : kExitError;
}

// A standard stream that was closed when the program started would let the next file opened
// take its number, and the rows would be written into that file. Each is held by /dev/null, open
// for reading only, so that writing to it still fails as writing to a closed stream does.
void holdClosedStandardStreams() {
#ifndef TESSAVIEW_WINDOWS
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = ::open("/dev/null", O_RDONLY);
    if (held != fd && held != -1) ::close(held);
  }
#endif
}

// A listing frees what it is done with as it goes (the folder's entries once the rows are
// known, the order's keys) and then makes the rows: kept in the heap rather than given back to
// the system, that memory is used again without the page faults of fresh memory, and the end of
// the program unmaps nothing. The program lists one folder and ends, so nothing is held long.
void keepFreedMemory() {
#if defined(__GLIBC__)
  constexpr int kLargestHeapBlock = 32 * 1024 * 1024;  // glibc's most; larger blocks are mapped
  ::mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  ::mallopt(M_TRIM_THRESHOLD, -1);  // never trimmed
#endif
}

}  // namespace
}  // namespace tessaview

int main(int argc, char** argv) {
  // An error that escapes every handler (one raised where no exception may go) still ends the
  // program with a numbered error, never an abort.
  tessaview::endWithNumberedErrorOnTerminate("tessaview-list: error ");
  tessaview::keepFreedMemory();
  tessaview::holdClosedStandardStreams();
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  try {
#ifdef TESSAVIEW_WINDOWS
    // The arguments' own texts, not the code page's rendering of them.
    tessaview::prepareWindowsStreams();
    std::vector<std::string> arguments = tessaview::windowsArguments();
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    if (!arguments.empty()) {
      argc = static_cast<int>(arguments.size());
      argv = pointers.data();
    }
#endif
    return tessaview::run(tessaview::parseArguments(argc, argv));
  } catch (...) {
    tessaview::reportError(tessaview::unexpectedError(std::current_exception()));
    return tessaview::kExitError;
  }
}

// tessaview-list: the control in a headless host. Sets Pattern and Path, simulates header
// clicks, and prints the rows in list order.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/list_printer.hpp"
#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"

namespace tessaview {
namespace {

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr char16_t kControlClass[] = u"Velmont.Tessaview";

struct Arguments {
  std::optional<std::string> pattern;
  std::vector<int> clicks;
  bool tsv = false;
  bool tag = false;
  std::optional<std::string> formFile;
  std::optional<std::string> saveFormFile;
  std::string folder;
};

[[noreturn]] void usage(const char* complaint) {
  std::fprintf(stderr,
               "tessaview-list: %s\n"
               "usage: tessaview-list [--pattern P] [--click N]... [--tsv] [--tag]\n"
               "                      [--form FILE] [--save-form FILE] FOLDER\n",
               complaint);
  std::exit(kExitUsage);
}

int columnNumber(const char* text) {
  if (std::strlen(text) != 1 || text[0] < '1' || text[0] > '5')
    usage("--click takes a column from 1 to 5");
  return text[0] - '0';
}

Arguments parseArguments(int argc, char** argv) {
  Arguments arguments;
  bool folderSeen = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) usage((option + " needs a value").c_str());
      return argv[++i];
    };
    if (option == "--pattern") {
      arguments.pattern = value();
    } else if (option == "--click") {
      arguments.clicks.push_back(columnNumber(value()));
    } else if (option == "--tsv") {
      arguments.tsv = true;
    } else if (option == "--tag") {
      arguments.tag = true;
    } else if (option == "--form") {
      arguments.formFile = value();
    } else if (option == "--save-form") {
      arguments.saveFormFile = value();
    } else if (option == "--") {
      if (i + 1 != argc - 1) usage("expected one FOLDER after --");
      arguments.folder = argv[++i];
      folderSeen = true;
    } else if (option.size() > 1 && option[0] == '-') {
      usage(("unknown option " + option).c_str());
    } else if (folderSeen) {
      usage("expected one FOLDER");
    } else {
      arguments.folder = option;
      folderSeen = true;
    }
  }
  if (!folderSeen) usage("expected a FOLDER");
  return arguments;
}

// The first control of the control's class in a form file, or the form's first control.
FormControl* findControl(FormFile& form) {
  for (const FormControl& control : form.controls()) {
    if (equalsIgnoringCase(control.className, kControlClass)) return form.findControl(control.name);
  }
  return form.controls().empty() ? nullptr : form.findControl(form.controls().front().name);
}

// Reads the control's saved set from the form file, or initialises a new control without one.
// Gives the saved set's place in form, where a later save writes the control back.
FormControl& loadProperties(HeadlessContainer& site, const std::optional<std::string>& formFile,
                            FormFile& form) {
  if (formFile) {
    FormFile::read(decodeFileName(*formFile), form);
    if (FormControl* saved = findControl(form)) {
      site.load(saved->properties);
      return *saved;
    }
    throw RuntimeError(error::FileNotFound, "no control in " + *formFile);
  }
  site.createNew();
  form.setName(u"Form1");
  form.setCaption(u"Form1");
  FormControl fresh;
  fresh.name = u"Tessaview1";
  fresh.className = kControlClass;
  return form.addControl(std::move(fresh));
}

// Writes the control's properties into its saved set, keeping the container's own entries.
void saveProperties(HeadlessContainer& site, FormControl& saved, FormFile& form,
                    const std::string& formFile) {
  site.save(saved.properties);
  form.write(decodeFileName(formFile));
}

int run(const Arguments& arguments) {
  HeadlessContainer site;
  Tessaview control(site);
  site.site(control);
  ListPrinter printer(control.listView(), {arguments.tsv, arguments.tag});
  try {
    FormFile form;
    FormControl& saved = loadProperties(site, arguments.formFile, form);
    // Path first, so that no listing ever shows the program's own folder; Pattern only when it
    // changes, so that a listing with the saved or default pattern is made once.
    control.setPath(decodeFileName(arguments.folder));
    const std::u16string pattern = decodeFileName(arguments.pattern.value_or("*.*"));
    if ((arguments.pattern || !arguments.formFile) && pattern != control.Pattern())
      control.setPattern(pattern);
    for (int column : arguments.clicks) {
      control.listView().raiseColumnClick(control.ColumnHeaders()->Item(column));
    }
    if (arguments.saveFormFile) saveProperties(site, saved, form, *arguments.saveFormFile);
  } catch (const RuntimeError& failure) {
    printer.print(stdout);
    std::fflush(stdout);
    std::fprintf(stderr, "tessaview-list: error %d: %s\n", failure.number(), failure.what());
    return kExitError;
  }
  printer.print(stdout);
  return 0;
}

}  // namespace
}  // namespace tessaview

int main(int argc, char** argv) {
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  return tessaview::run(tessaview::parseArguments(argc, argv));
}

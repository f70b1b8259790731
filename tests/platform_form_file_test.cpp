// FormFile: exact round trips (a folder name that is not UTF-8 included), the demonstration form,
// untrusted documents refused with a numbered error that names the entry, and atomic saving.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::TempFolder;

// A text with every code unit visible: ASCII as itself, anything else as \uXXXX.
std::string spelledText(std::u16string_view text) {
  // Works unit by unit, not by character, so a surrogate pair comes out as two escapes and a lone
  // half as one. Texts that differ only in broken UTF-16 therefore still compare unequal.
  std::string out;
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      // A char16_t needs at most four hex digits, so the backslash, the u, the digits and the
      // terminator take seven of the eight bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out;
}

// The type's name leads the text, so an int16 1 that comes back as an int32 1 fails the comparison
// although the numbers agree. A type without a case here would come out as an empty text, so a new
// VariantType needs its own.
std::string spelled(const Variant& value) {
  std::ostringstream out;
  // At the default six digits 0.1f would print as 0.1 and hide a small loss. With 17 it prints as
  // 0.10000000149011612, enough to tell any two floats or doubles apart.
  out.precision(17);
  switch (value.type()) {
    case VariantType::Empty:
      return "empty";
    case VariantType::Int16:
      out << "int16 " << value.toInt16();
      break;
    case VariantType::Int32:
      out << "int32 " << value.toInt32();
      break;
    case VariantType::Single:
      out << "single " << value.toSingle();
      break;
    case VariantType::Boolean:
      out << "bool " << (value.toBoolean() ? "true" : "false");
      break;
    case VariantType::Text:
      out << "text " << spelledText(value.toText());
      break;
    case VariantType::Font: {
      // A Font variant must carry a font here, as the pointer is followed unchecked. The font is
      // spelled by its fields, so two separate but equal Font objects compare equal.
      const Font& font = *value.toFont();
      out << "font " << spelledText(font.Name()) << " " << font.Size() << " " << font.Weight()
          << " " << font.Charset() << (font.Italic() ? " italic" : "")
          << (font.Underline() ? " underline" : "")
          << (font.Strikethrough() ? " strikethrough" : "");
      break;
    }
    // Only the absence of an object has a spelling of its own: two different objects would both
    // read "object".
    case VariantType::Object:
      return value.isNone() ? "none" : "object";
  }
  return out.str();
}

// Position first, then size: {1620, 3285, 8385, 5355} gives "1620,3285 8385x5355".
std::string spelled(const TwipsRect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
         std::to_string(rect.width) + "x" + std::to_string(rect.height);
}

// The whole form as one text, one line per control and per entry.
std::string spelled(const FormFile& form) {
  // Controls and entries are spelled in the order the form yields them, so comparing two such
  // texts checks order as well as names, types and values.
  std::string out = spelledText(form.name()) + " \"" + spelledText(form.caption()) + "\" " +
                    spelled(form.clientArea()) + "\n";
  for (const auto& control : form.controls()) {
    out += spelledText(control.name) + " " + spelledText(control.className) + " " +
           spelled(control.bounds) + "\n";
    for (const auto& [name, value] : control.properties.entries()) {
      out += "  " + spelledText(name) + " = " + spelled(value) + "\n";
    }
  }
  return out;
}

// Only the names the form holds: "A:e1,e2 B:".
std::string held(const FormFile& form) {
  // A form with neither name nor controls gives the empty text, which is how the tests below
  // recognise a cleared or empty form.
  std::string out = spelledText(form.name());
  for (const auto& control : form.controls()) {
    out += " " + spelledText(control.name) + ":";
    bool first = true;
    for (const auto& [name, value] : control.properties.entries()) {
      out += (first ? "" : ",") + spelledText(name);
      first = false;
    }
  }
  return out;
}

std::string contentsOf(const std::string& path) {
  // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
  // string, not as an error.
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so the names are sorted to make the comparison with a
  // fixed list repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

// Holds a value for every case of the Variant spelling above, with the object as none. The other
// tests also use it as a form that saves without complaint, and as one larger than a nearly empty
// form, so an entry that cannot be saved must not be added here.
FormFile everyKindOfValue() {
  FormFile form;
  form.setName(u"Form1");
  form.setCaption(u"\u30D5\u30A9\u30EB\u30C0 \"1\"");
  form.setClientArea({1620, 3285, 8385, 5355});
  FormControl control{u"Tessaview1", u"Velmont.Tessaview", {2400, 360, 5775, 4215}, {}};
  auto font = std::make_shared<Font>(u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", 9.75, 700, 128,
                                     true, false, true);
  PropertyBag& bag = control.properties;
  bag.setEntry(u"_extentx", Variant(int32_t{10186}));
  // The value lies above the int32 maximum, so the cast makes it negative: 0x80000005 becomes
  // -2147483643. It checks that the sign bit survives the file.
  bag.setEntry(u"BackColor", Variant(static_cast<int32_t>(0x80000005u)));
  // The lowest int16. The refused cases below hold the first value past the other end, 32768.
  bag.setEntry(u"SortKey", Variant(int16_t{-32768}));
  bag.setEntry(u"Width", Variant(0.1f));
  bag.setEntry(u"Enabled", Variant(false));
  bag.setEntry(u"Font", Variant(font));
  bag.setEntry(u"Path", Variant(decodeFileName("/srv/caf\xE9/\xFF\xFE")));  // not UTF-8
  bag.setEntry(u"Pattern", Variant(u"*.exe;*.txt"));
  bag.setEntry(u"FileName", Variant(u"\U0001F600 a\xD800 b\xDC10"));  // a pair and lone halves
  // None and Empty are different values, spelled "none" and "empty", so the file has to keep them
  // apart.
  bag.setEntry(u"Item", Variant::none());
  bag.setEntry(u"Tag", Variant());
  form.addControl(std::move(control));
  // A control without entries, so that an empty property list makes the round trip too.
  form.addControl({u"Dir1", u"DirectoryListBox", {120, 360, 2175, 4080}, {}});
  return form;
}

TEST(FormFileTest, EveryValueRoundTripsExactlyThroughAFile) {
  TempFolder folder;
  const FormFile original = everyKindOfValue();
  const std::u16string fileName = decodeFileName(folder.pathOf("form1.json"));
  original.write(fileName);

  FormFile loaded;
  FormFile::read(fileName, loaded);
  EXPECT_EQ(spelled(loaded), spelled(original));
  // Both names are looked up in another case than they were stored in, "Tessaview1" and "Path", so
  // this also checks that lookups in a loaded form ignore case.
  EXPECT_EQ(loaded.findControl(u"tessaview1")->properties.ReadProperty(u"path", Variant()).toText(),
            decodeFileName("/srv/caf\xE9/\xFF\xFE"));
  // The document is JSON that any reader takes: its texts are well-formed UTF-8.
  EXPECT_EQ(toDisplayUtf8(decodeFileName(contentsOf(folder.pathOf("form1.json")))),
            contentsOf(folder.pathOf("form1.json")));
}

TEST(FormFileTest, TheDemonstrationFormHoldsForm1AndItsThreeEntries) {
  FormFile form;
  FormFile::read(decodeFileName(TESSAVIEW_DEMO_FORM), form);
  // The whole form is compared, types and entry order included, so an edit to the demonstration
  // form has to be repeated here.
  EXPECT_EQ(spelled(form),
            "Form1 \"Form1\" 1620,3285 8385x5355\n"
            "Dir1 DirectoryListBox 120,360 2175x4080\n"
            "Tessaview1 Velmont.Tessaview 2400,360 5775x4215\n"
            "  _extentx = int32 10186\n"
            "  _extenty = int32 7435\n"
            "  font = font \\uFF2D\\uFF33 \\uFF30\\u30B4\\u30B7\\u30C3\\u30AF 9 400 128\n");
}

// A form with control "A" holding entry "e1", then the case's text spliced in as A's second
// entry, and optionally a second control.
std::string documentWith(const std::string& secondEntry, const std::string& nextControl = "") {
  // The closing brackets are added after the splice, so secondEntry lands inside A's entries and
  // nextControl beside A. An entry sits at level five: document, controls, control, properties,
  // entry. With both arguments empty the document is valid, so a refusal comes from what the case
  // adds.
  return R"({"name": "Form1", "caption": "", "client": {"left": 0, "top": 0, "width": 10, "height": 10},
  "controls": [{"name": "A", "class": "Velmont.Tessaview", "left": 0, "top": 0, "width": 1, "height": 1,
    "properties": [{"name": "e1", "type": "int32", "value": 1})" +
         (secondEntry.empty() ? "" : ", " + secondEntry) + "]}" +
         (nextControl.empty() ? "" : ", " + nextControl) + "]}";
}

// nested(3) gives "[[[]]]", an array three levels deep.
std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct BadCase {
  const char* name;
  std::string document;
  int number;
  const char* inMessage;
  const char* held;  // what the form holds afterwards
};

// Faults of the whole document leave the form empty: even the one cut off inside the controls
// array keeps no "Form1". Faults in one entry or control leave "Form1 A:e1", what was read before
// them. nested(28) under an entry's five levels makes 33. The duplicates differ from the first
// name only in case. The raw byte E9 needs an ordinary literal between the raw ones, where the
// escape would stay as typed.
const BadCase kBadCases[] = {
    {"over_1_mib", documentWith("") + std::string(FormFile::kMaxDocumentBytes, ' '), 7, "1 MiB",
     ""},
    {"nesting_33", documentWith(R"({"name": "e2", "type": "none", "deep": )" + nested(28) + "}"),
     380, "nested deeper than 32", ""},
    {"malformed", documentWith("").substr(0, 120), 380, "well-formed", ""},
    {"not_utf8",
     documentWith(R"({"name": "e2", "type": "text", "value": "caf)"
                  "\xE9"
                  R"("})"),
     380, "well-formed", ""},
    {"repeated_key", documentWith(R"({"name": "e2", "type": "int32", "value": 1, "value": 2})"),
     380, "repeats the key \"value\"", ""},
    {"duplicate_entry", documentWith(R"({"name": "E1", "type": "int32", "value": 2})"), 380,
     "control \"A\", entry \"E1\": duplicate entry name", "Form1 A:e1"},
    {"duplicate_control",
     documentWith("",
                  R"({"name": "a", "class": "X", "left": 0, "top": 0, "width": 1, "height": 1})"),
     380, "control \"a\": duplicate control name", "Form1 A:e1"},
    {"text_for_int32", documentWith(R"({"name": "e2", "type": "int32", "value": "12"})"), 13,
     "control \"A\", entry \"e2\": \"value\" is not an integer", "Form1 A:e1"},
    {"fraction_for_int16", documentWith(R"({"name": "e2", "type": "int16", "value": 1.5})"), 13,
     "entry \"e2\"", "Form1 A:e1"},
    {"number_for_bool", documentWith(R"({"name": "e2", "type": "bool", "value": 1})"), 13,
     "entry \"e2\": \"value\" is not a Boolean", "Form1 A:e1"},
    {"unknown_type", documentWith(R"({"name": "e2", "type": "double", "value": 1})"), 13,
     "entry \"e2\": \"type\" is not a known type", "Form1 A:e1"},
    {"int16_out_of_range", documentWith(R"({"name": "e2", "type": "int16", "value": 32768})"), 6,
     "entry \"e2\": \"value\" is out of range", "Form1 A:e1"},
    {"int32_out_of_range", documentWith(R"({"name": "e2", "type": "int32", "value": -2147483649})"),
     6, "entry \"e2\"", "Form1 A:e1"},
    {"utf16_unit_out_of_range",
     documentWith(R"({"name": "e2", "type": "text", "value": {"utf16": [97, 65536]}})"), 6,
     "entry \"e2\"", "Form1 A:e1"},
    {"font_weight_out_of_range",
     documentWith(R"({"name": "e2", "type": "font", "value": {"name": "Serif",
     "size": 9, "weight": 40000, "charset": 0, "italic": false, "underline": false, "strikethrough": false}})"),
     6, "entry \"e2\": \"weight\" is out of range", "Form1 A:e1"},
    {"font_size_zero", documentWith(R"({"name": "e2", "type": "font", "value": {"name": "Serif",
     "size": 0, "weight": 400, "charset": 0, "italic": false, "underline": false, "strikethrough": false}})"),
     6, "\"size\" is out of range", "Form1 A:e1"},
    {"missing_value", documentWith(R"({"name": "e2", "type": "int32"})"), 380,
     "entry \"e2\": \"value\" is missing", "Form1 A:e1"},
    {"negative_width",
     documentWith("",
                  R"({"name": "B", "class": "X", "left": -5, "top": 0, "width": -1, "height": 1})"),
     6, "control \"B\": \"width\" is out of range", "Form1 A:e1"},
};

class BadDocumentTest : public testing::TestWithParam<BadCase> {};

TEST_P(BadDocumentTest, IsRefusedWithItsNumberAndKeepsOnlyWhatCameBefore) {
  const BadCase& c = GetParam();
  FormFile form;
  form.setName(u"stale");  // reading starts from a clear form
  try {
    FormFile::parse(c.document, form);
    // Reached only if nothing was thrown. It records the failure without leaving the test, so the
    // form's contents are still checked below.
    ADD_FAILURE() << "accepted";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), c.number);
    EXPECT_NE(std::string(failure.what()).find(c.inMessage), std::string::npos) << failure.what();
  }
  // Parsing fills the caller's form as it goes, so after a refusal the form may be partly filled.
  // It must never still show "stale".
  EXPECT_EQ(held(form), c.held);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BadDocumentTest, testing::ValuesIn(kBadCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FormFileTest, LimitsThemselvesAreAllowed) {
  // 32 levels in all: the document, its controls array, a control, its entries, an entry and
  // an unknown field nested to the limit.
  std::string document =
      documentWith(R"({"name": "e2", "type": "none", "deep": )" + nested(27) + "}");
  // Pads with spaces to exactly the limit. The document must be shorter than the limit to begin
  // with, as the subtraction is unsigned and would wrap round.
  document += std::string(FormFile::kMaxDocumentBytes - document.size(), ' ');
  FormFile form;
  FormFile::parse(document, form);
  EXPECT_EQ(held(form), "Form1 A:e1,e2");
}

TEST(FormFileTest, AFileOver1MiBIsRefusedBeforeReading) {
  TempFolder folder;
  // One byte more than the size the test above accepts, so the two pin the limit from both sides.
  folder.addFile("big.json", FormFile::kMaxDocumentBytes + 1);
  FormFile form;
  try {
    FormFile::read(decodeFileName(folder.pathOf("big.json")), form);
    ADD_FAILURE() << "accepted";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), error::OutOfMemory);
  }
}

TEST(FormFileTest, SavingReplacesTheFileKeepingItsModeAndLeavesNothingElse) {
  TempFolder folder;
  const std::u16string fileName = decodeFileName(folder.pathOf("form1.json"));
  FormFile form = everyKindOfValue();
  form.write(fileName);
  ::chmod(folder.pathOf("form1.json").c_str(), 0640);
  form.setCaption(u"second");
  // The second save meets an existing file whose mode was changed in between. A save that puts a
  // new file in the old one's place has to carry that mode over, or the check below fails.
  form.write(fileName);

  FormFile loaded;
  FormFile::read(fileName, loaded);
  EXPECT_EQ(loaded.caption(), u"second");
  struct stat status {};
  ASSERT_EQ(::stat(folder.pathOf("form1.json").c_str(), &status), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  // Finds any temporary file that a save left behind.
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
}

TEST(FormFileTest, RefusesToSaveWhatCouldNotBeReadBack) {
  // Each one breaks a single rule: a negative client width, a negative control height, an empty
  // entry name, a NaN, which JSON cannot express, and a font of size zero. Three of them follow
  // findControl(u"Dir1") unchecked, so everyKindOfValue must go on adding that control.
  const std::function<void(FormFile&)> spoilers[] = {
      [](FormFile& form) {
        form.setClientArea({0, 0, -1, 10});
      },
      [](FormFile& form) {
        form.addControl({u"Extra", u"X", {0, 0, 1, -1}, {}});
      },
      [](FormFile& form) { form.findControl(u"Dir1")->properties.setEntry(u"", Variant(true)); },
      [](FormFile& form) {
        form.findControl(u"Dir1")->properties.setEntry(u"Width", Variant(std::nanf("")));
      },
      [](FormFile& form) {
        form.findControl(u"Dir1")->properties.setEntry(
            u"Font", Variant(Font::create(u"Serif", 0.0, 400, 0)));
      },
  };
  for (std::size_t i = 0; i < std::size(spoilers); ++i) {
    // A fresh form for each, so that one spoiler's damage cannot cause the next one's refusal.
    FormFile form = everyKindOfValue();
    spoilers[i](form);
    try {
      // The refusal has to come while the document is being made, before a file is involved.
      form.toJson();
      ADD_FAILURE() << "saved spoiler " << i;
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), error::InvalidPropertyValue) << i;
    }
  }
}

// Limits the size of files this process may write, and puts the limit back afterwards.
class FileSizeLimit {
 public:
  // The limit and the signal's handling belong to the whole process, so an instance should live
  // only as long as the write it is meant to stop. The signal is ignored before the limit drops,
  // because its default action ends the process.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit = previous_;
    // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
    // limit, but could not undo a lowered hard limit.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Undone in the reverse order: the limit is lifted while the signal is still ignored, so no
  // write in between can end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  sighandler_t previousSignal_;
};

TEST(FormFileTest, AFailedSaveKeepsThePreviousFileWhole) {
  TempFolder folder;
  const std::u16string fileName = decodeFileName(folder.pathOf("form1.json"));
  FormFile form;
  form.setName(u"Form1");
  form.write(fileName);
  const std::string previous = contentsOf(folder.pathOf("form1.json"));

  const FormFile larger = everyKindOfValue();
  {
    // Room for the small form and 16 bytes more, too little for the larger one. Writing can begin
    // but not finish, so a save straight over form1.json would leave it cut short. The inner block
    // lifts the limit before the folder is checked.
    const FileSizeLimit limit(previous.size() + 16);  // works as root too
    try {
      larger.write(fileName);
      ADD_FAILURE() << "saved past the file size limit";
    } catch (const RuntimeError& failure) {
      // The expected number comes from the same errno mapping, so this checks that EFBIG itself is
      // reported and not some general failure.
      EXPECT_EQ(failure.number(), errorNumberFromErrno(EFBIG));
      EXPECT_NE(std::string(failure.what()).find("form1.json"), std::string::npos);
    }
  }
  EXPECT_EQ(contentsOf(folder.pathOf("form1.json")), previous);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
}

TEST(FormFileTest, SavingIntoAMissingFolderRaisesPathNotFound) {
  TempFolder folder;
  try {
    // The "missing" folder is never made. The form itself can be saved, so the refusal can only be
    // about the path.
    everyKindOfValue().write(decodeFileName(folder.pathOf("missing/form1.json")));
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), error::PathNotFound);
  }
}

TEST(FormFileTest, SavingIntoAReadOnlyFolderKeepsThePreviousFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempFolder folder;
  folder.addFolder("locked");
  const std::string locked = folder.pathOf("locked/form1.json");
  // Written while the folder still allows it. An empty form will do, since its contents cannot be
  // confused with those of the form saved next.
  FormFile{}.write(decodeFileName(locked));
  ::chmod(folder.pathOf("locked").c_str(), 0555);
  try {
    // Mode 0555 stops new names in the folder but leaves the existing file writable by its owner.
    // The refusal therefore shows that saving has to create a file beside the old one and does not
    // fall back to overwriting it.
    everyKindOfValue().write(decodeFileName(locked));
    ADD_FAILURE() << "saved into a read-only folder";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), error::PermissionDenied);
  }
  FormFile loaded;
  FormFile::read(decodeFileName(locked), loaded);
  // Empty means the first save's form is still there; the refused one would read "Form1
  // Tessaview1:" and so on.
  EXPECT_EQ(held(loaded), "");
}

}  // namespace
}  // namespace tessaview

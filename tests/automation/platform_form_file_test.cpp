// FormFile: exact round trips (a folder name that is not UTF-8 included), the demonstration form,
// untrusted documents refused with a numbered error that names the entry, and saving: atomic,
// through symbolic links, never over what is not a regular file or may not be written, keeping
// mode and owner, leaving nothing behind, a full disk reported as such; and reading, which refuses
// at once what is not a regular file. On Windows the cases that need what only Linux has (file
// modes, links, FIFOs, owners, sticky folders, locks, killed saves) say so and are skipped.

#ifdef TESSAVIEW_WINDOWS
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tests/support/temp_folder.hpp"
#ifdef TESSAVIEW_WINDOWS
#include "tessaview/base/internal/windows_error.hpp"
#endif

namespace tessaview {
namespace {

using test::TempFolder;

#ifdef TESSAVIEW_WINDOWS
// A path's bytes as the UTF-16 name Windows' calls take.
std::wstring widePathOf(const std::string& path) {
  const std::u16string wide = decodeFileName(path);
  return std::wstring(wide.begin(), wide.end());
}

// The attributes a save keeps or refuses by: read-only, hidden and system.
DWORD keptAttributesOf(const std::string& path) {
  return ::GetFileAttributesW(widePathOf(path).c_str()) &
         (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
}
#endif

// A text with every code unit visible: ASCII as itself, anything else as \uXXXX.
std::string spelledText(std::u16string_view text) {
  std::string out;
  for (const char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out.push_back(static_cast<char>(unit));
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      out += escape;
    }
  }
  return out;
}

std::string spelled(const Variant& value) {
  std::ostringstream out;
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
      const Font& font = *value.toFont();
      out << "font " << spelledText(font.Name()) << " " << font.Size() << " " << font.Weight()
          << " " << font.Charset() << (font.Italic() ? " italic" : "")
          << (font.Underline() ? " underline" : "")
          << (font.Strikethrough() ? " strikethrough" : "");
      break;
    }
    case VariantType::Object:
      return value.isNone() ? "none" : "object";
  }
  return out.str();
}

std::string spelled(const TwipsRect& rect) {
  return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
         std::to_string(rect.width) + "x" + std::to_string(rect.height);
}

// The whole form as one text, one line per control and per entry.
std::string spelled(const FormFile& form) {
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
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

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
  bag.setEntry(u"BackColor", Variant(static_cast<int32_t>(0x80000005u)));
  bag.setEntry(u"SortKey", Variant(int16_t{-32768}));
  bag.setEntry(u"Width", Variant(0.1f));
  bag.setEntry(u"Enabled", Variant(false));
  bag.setEntry(u"Font", Variant(font));
  bag.setEntry(u"Path", Variant(decodeFileName("/srv/caf\xE9/\xFF\xFE")));  // not UTF-8
  bag.setEntry(u"Pattern", Variant(u"*.exe;*.txt"));
  bag.setEntry(u"FileName", Variant(u"\U0001F600 a\xD800 b\xDC10"));  // a pair and lone halves
  bag.setEntry(u"Item", Variant::none());
  bag.setEntry(u"Tag", Variant());
  form.addControl(std::move(control));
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
  EXPECT_EQ(loaded.findControl(u"tessaview1")->properties.ReadProperty(u"path", Variant()).toText(),
            decodeFileName("/srv/caf\xE9/\xFF\xFE"));
  // The document is JSON that any reader takes: its texts are well-formed UTF-8.
  EXPECT_EQ(toDisplayUtf8(decodeFileName(contentsOf(folder.pathOf("form1.json")))),
            contentsOf(folder.pathOf("form1.json")));
}

TEST(FormFileTest, TheDemonstrationFormHoldsForm1AndItsThreeEntries) {
  FormFile form;
  FormFile::read(decodeFileName(TESSAVIEW_DEMO_FORM), form);
  EXPECT_EQ(spelled(form),
            "Form1 \"Form1\" 1620,3285 8385x5355\n"
            "Dir1 DirectoryListBox 120,360 2175x4080\n"
            "Tessaview1 Velmont.Tessaview 2400,360 5775x4215\n"
            "  _extentx = int32 10186\n"
            "  _extenty = int32 7435\n"
            "  font = font \\uFF2D\\uFF33 \\uFF30\\u30B4\\u30B7\\u30C3\\u30AF 9 400 128\n");
}

// "saved", or the number and cause of the error the step raised.
std::string numberAndCause(const std::function<void()>& step) {
  try {
    step();
    return "saved";
  } catch (const RuntimeError& failure) {
    return std::to_string(failure.number()) +
           (failure.cause().empty() ? "" : " (" + failure.cause() + ")");
  }
}

TEST(FormFileTest, ASavedFormHasAControlAndAnEntryToALine) {
  TempFolder folder;
  FormFile form;
  FormFile::read(decodeFileName(TESSAVIEW_DEMO_FORM), form);
  form.findControl(u"Tessaview1")->properties.setEntry(u"Pattern", Variant(u"*.exe;*.txt"));
  form.write(decodeFileName(folder.pathOf("form1.json")));
  EXPECT_EQ(
      contentsOf(folder.pathOf("form1.json")),
      "{\"name\": \"Form1\", \"caption\": \"Form1\",\n"
      " \"client\": {\"left\": 1620, \"top\": 3285, \"width\": 8385, \"height\": 5355},\n"
      " \"controls\": [\n"
      "  {\"name\": \"Dir1\", \"class\": \"DirectoryListBox\", \"left\": 120, \"top\": 360, "
      "\"width\": 2175, \"height\": 4080, \"properties\": []},\n"
      "  {\"name\": \"Tessaview1\", \"class\": \"Velmont.Tessaview\", \"left\": 2400, "
      "\"top\": 360, \"width\": 5775, \"height\": 4215, \"properties\": [\n"
      "    {\"name\": \"_extentx\", \"type\": \"int32\", \"value\": 10186},\n"
      "    {\"name\": \"_extenty\", \"type\": \"int32\", \"value\": 7435},\n"
      "    {\"name\": \"font\", \"type\": \"font\", \"value\": {\"name\": "
      "\"\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF\", "
      "\"size\": 9, \"weight\": 400, \"charset\": 128, \"italic\": false, \"underline\": false, "
      "\"strikethrough\": false}},\n"
      "    {\"name\": \"Pattern\", \"type\": \"text\", \"value\": \"*.exe;*.txt\"}]}]}\n");
}

// A document as compact as JSON allows: a form of controls, or of one control with entries, each
// made by item(i), as many as keep it within the 1 MiB a document may have.
std::string fullDocument(bool ofControls, const std::function<std::string(int)>& item) {
  std::string document =
      R"({"name":"F","caption":"","client":{"left":0,"top":0,"width":0,"height":0},"controls":[)";
  if (!ofControls) {
    document += R"({"name":"C","class":"","left":0,"top":0,"width":0,"height":0,"properties":[)";
  }
  const std::string end = ofControls ? "]}" : "]}]}";
  for (int i = 0;; ++i) {
    const std::string next = (i == 0 ? "" : ",") + item(i);
    if (document.size() + next.size() + end.size() > FormFile::kMaxDocumentBytes) break;
    document += next;
  }
  return document + end;
}

// Whatever was read can be saved: the document written for a form is never longer than the one
// it was read from, however tightly that one was written.
TEST(FormFileTest, TheLargestDocumentsThatReadSaveAndReadBackTheSame) {
  const auto entry = [](const char* rest) {
    return [rest](int i) { return R"({"name":"e)" + std::to_string(i) + R"(",)" + rest + "}"; };
  };
  const struct {
    const char* name;
    bool ofControls;
    std::function<std::string(int)> item;
  } kCases[] = {
      {"entries_without_values", false, entry(R"("type":"none")")},
      {"integers", false, entry(R"("type":"int16","value":-1)")},
      {"singles", false, entry(R"("type":"single","value":0.1)")},
      {"singles_with_exponents", false, entry(R"("type":"single","value":1e-5)")},
      {"singles_with_integral_values", false, entry(R"("type":"single","value":1e3)")},
      {"control_characters", false, entry(R"("type":"text","value":{"utf16":[1,2,3,4,5,6,7]})")},
      {"lone_surrogates", false, entry(R"("type":"text","value":{"utf16":[55296,56320,97]})")},
      {"fonts", false,
       entry(R"("type":"font","value":{"name":"","size":9,"weight":0,"charset":0,)"
             R"("italic":false,"underline":false,"strikethrough":false})")},
      {"controls_without_entries", true,
       [](int i) {
         return R"({"name":"c)" + std::to_string(i) +
                R"(","class":"","left":0,"top":0,"width":0,"height":0})";
       }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string document = fullDocument(c.ofControls, c.item);
    FormFile loaded;
    FormFile::parse(document, loaded);
    const std::u16string fileName = decodeFileName(folder.pathOf("form1.json"));
    ASSERT_EQ(numberAndCause([&] { loaded.write(fileName); }), "saved");
    EXPECT_LE(contentsOf(folder.pathOf("form1.json")).size(), document.size());
    FormFile reread;
    FormFile::read(fileName, reread);
    EXPECT_EQ(spelled(reread), spelled(loaded));
  }
}

// A form with control "A" holding entry "e1", then the case's text spliced in as A's second
// entry, and optionally a second control.
std::string documentWith(const std::string& secondEntry, const std::string& nextControl = "") {
  return R"({"name": "Form1", "caption": "", "client": {"left": 0, "top": 0, "width": 10, "height": 10},
  "controls": [{"name": "A", "class": "Velmont.Tessaview", "left": 0, "top": 0, "width": 1, "height": 1,
    "properties": [{"name": "e1", "type": "int32", "value": 1})" +
         (secondEntry.empty() ? "" : ", " + secondEntry) + "]}" +
         (nextControl.empty() ? "" : ", " + nextControl) + "]}";
}

std::string nested(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

struct BadCase {
  const char* name;
  std::string document;
  int number;
  const char* inMessage;
  const char* held;  // what the form holds afterwards
};

const BadCase kBadCases[] = {
    {"over_1_mib", documentWith("") + std::string(FormFile::kMaxDocumentBytes, ' '), 7, "1 MiB",
     ""},
    {"nesting_33", documentWith(R"({"name": "e2", "type": "none", "deep": )" + nested(28) + "}"),
     380, "nested deeper than 32", ""},
    {"malformed", documentWith("").substr(0, 120), 380, "well-formed", ""},
    // A NUL ends the input for the JSON parser: what follows it must not be ignored.
    {"nul_after_the_document", documentWith("") + std::string("\0", 1), 380, "well-formed", ""},
    {"nul_then_garbage", documentWith("") + std::string("\0garbage", 8), 380, "well-formed", ""},
    {"nul_then_a_second_document", documentWith("") + std::string("\0", 1) + documentWith(""), 380,
     "well-formed", ""},
    {"a_second_document", documentWith("") + "\n" + documentWith(""), 380, "well-formed", ""},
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
     380, "entry \"e2\": \"size\" is not a size a font is drawn at", "Form1 A:e1"},
    {"font_size_negative", documentWith(R"({"name": "e2", "type": "font", "value": {"name": "Serif",
     "size": -9, "weight": 400, "charset": 0, "italic": false, "underline": false, "strikethrough": false}})"),
     380, "entry \"e2\": \"size\" is not a size a font is drawn at", "Form1 A:e1"},
    {"font_size_huge", documentWith(R"({"name": "e2", "type": "font", "value": {"name": "Serif",
     "size": 1e300, "weight": 400, "charset": 0, "italic": false, "underline": false, "strikethrough": false}})"),
     380, "entry \"e2\": \"size\" is not a size a font is drawn at", "Form1 A:e1"},
    {"font_size_past_the_largest",
     documentWith(R"({"name": "e2", "type": "font", "value": {"name": "Serif",
     "size": 1638.5, "weight": 400, "charset": 0, "italic": false, "underline": false, "strikethrough": false}})"),
     380, "entry \"e2\": \"size\" is not a size a font is drawn at", "Form1 A:e1"},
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
    ADD_FAILURE() << "accepted";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), c.number);
    EXPECT_NE(std::string(failure.what()).find(c.inMessage), std::string::npos) << failure.what();
  }
  EXPECT_EQ(held(form), c.held);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadDocumentTest, testing::ValuesIn(kBadCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(FormFileTest, ControlsAreFoundByNameWithoutRegardToCaseAndNamedOnce) {
  FormFile form;
  for (const char16_t* name : {u"Tessaview1", u"\u00C4rger", u"\U00010400x", u"Dir1"}) {
    form.addControl({name, u"X", {}, {}});
  }
  const struct {
    const char16_t* name;
    const char* found;  // the control's name as spelledText gives it, or ""
  } kLookUps[] = {
      {u"tessaview1", "Tessaview1"},
      {u"TESSAVIEW1", "Tessaview1"},
      {u"\u00E4RGER", "\\u00C4rger"},
      {u"\U00010428X", "\\uD801\\uDC00x"},
      {u"DIR1", "Dir1"},
      {u"Dir", ""},
      {u"Tessaview1 ", ""},
      {u"", ""},
  };
  for (const auto& c : kLookUps) {
    SCOPED_TRACE(spelledText(c.name));
    const FormControl* control = std::as_const(form).findControl(c.name);
    EXPECT_EQ(control == nullptr ? "" : spelledText(control->name), c.found);
    EXPECT_EQ(form.findControl(c.name), control);
  }
  // A name already on the form, in any case, is refused and adds nothing.
  EXPECT_EQ(numberAndCause([&] { form.addControl({u"\u00E4rger", u"Y", {}, {}}); }), "380");
  EXPECT_EQ(held(form), " Tessaview1: \\u00C4rger: \\uD801\\uDC00x: Dir1:");
  // A copy finds its own controls.
  FormFile copy = form;
  copy.findControl(u"dir1")->className = u"DirectoryListBox";
  EXPECT_EQ(spelledText(form.findControl(u"dir1")->className), "X");
  EXPECT_EQ(spelledText(copy.findControl(u"dir1")->className), "DirectoryListBox");
}

TEST(FormFileTest, LimitsThemselvesAreAllowed) {
  // 32 levels in all: the document, its controls array, a control, its entries, an entry and
  // an unknown field nested to the limit.
  std::string document =
      documentWith(R"({"name": "e2", "type": "none", "deep": )" + nested(27) + "}");
  document += std::string(FormFile::kMaxDocumentBytes - document.size(), ' ');
  FormFile form;
  FormFile::parse(document, form);
  EXPECT_EQ(held(form), "Form1 A:e1,e2");
}

TEST(FormFileTest, AFileOver1MiBIsRefusedBeforeReading) {
  TempFolder folder;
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
#ifdef TESSAVIEW_WINDOWS
  // Windows keeps a file's hidden and system attributes where Linux keeps its mode.
  ASSERT_TRUE(::SetFileAttributesW(widePathOf(folder.pathOf("form1.json")).c_str(),
                                   FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
#else
  ::chmod(folder.pathOf("form1.json").c_str(), 0640);
#endif
  form.setCaption(u"second");
  form.write(fileName);

  FormFile loaded;
  FormFile::read(fileName, loaded);
  EXPECT_EQ(loaded.caption(), u"second");
#ifdef TESSAVIEW_WINDOWS
  EXPECT_EQ(keptAttributesOf(folder.pathOf("form1.json")),
            DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM});
#else
  struct stat status {};
  ASSERT_EQ(::stat(folder.pathOf("form1.json").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
#endif
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
}

TEST(FormFileTest, RefusesToSaveWhatCouldNotBeReadBack) {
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
    FormFile form = everyKindOfValue();
    spoilers[i](form);
    try {
      form.toJson();
      ADD_FAILURE() << "saved spoiler " << i;
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), error::InvalidPropertyValue) << i;
    }
  }
}

#ifndef TESSAVIEW_WINDOWS
// Limits the size of files this process may write, and puts the limit back afterwards.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    previousSignal_ = ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previousSignal_);
  }

 private:
  rlimit previous_{};
  sighandler_t previousSignal_;
};
#endif

TEST(FormFileTest, AFailedSaveKeepsThePreviousFileWhole) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "limits a file's size with RLIMIT_FSIZE, which Windows does not have";
#else
  TempFolder folder;
  const std::u16string fileName = decodeFileName(folder.pathOf("form1.json"));
  FormFile form;
  form.setName(u"Form1");
  form.write(fileName);
  const std::string previous = contentsOf(folder.pathOf("form1.json"));

  const FormFile larger = everyKindOfValue();
  {
    const FileSizeLimit limit(previous.size() + 16);  // works as root too
    try {
      larger.write(fileName);
      ADD_FAILURE() << "saved past the file size limit";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), errorNumberFromErrno(EFBIG));
      EXPECT_NE(std::string(failure.what()).find("form1.json"), std::string::npos);
    }
  }
  EXPECT_EQ(contentsOf(folder.pathOf("form1.json")), previous);
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
#endif
}

TEST(FormFileTest, SavingIntoAMissingFolderRaisesPathNotFound) {
  TempFolder folder;
  try {
    everyKindOfValue().write(decodeFileName(folder.pathOf("missing/form1.json")));
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), error::PathNotFound);
  }
}

// Run as nobody too (platform_form_file_test.unprivileged): the superuser may write any folder.
// The folder takes no new file, but the file may be written: it is written in place, with the
// old bytes kept in memory meanwhile, as no copy can go beside it.
TEST(FormFileTest, SavingIntoAReadOnlyFolderWritesTheFileInPlace) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a folder's permissions on Windows are its security, not its mode";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  TempFolder folder;
  folder.addFolder("locked");
  const std::string locked = folder.pathOf("locked/form1.json");
  FormFile{}.write(decodeFileName(locked));
  struct stat before {};
  ASSERT_EQ(::stat(locked.c_str(), &before), 0);
  ::chmod(folder.pathOf("locked").c_str(), 0555);
  EXPECT_EQ(numberAndCause([&] { everyKindOfValue().write(decodeFileName(locked)); }), "saved");
  ::chmod(folder.pathOf("locked").c_str(), 0755);
  FormFile loaded;
  FormFile::read(decodeFileName(locked), loaded);
  EXPECT_EQ(held(loaded), held(everyKindOfValue()));
  struct stat after {};
  ASSERT_EQ(::stat(locked.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(namesIn(folder.pathOf("locked")), std::vector<std::string>{"form1.json"});
#endif
}

// ---------------------------------------------------------------------------------------------
// Saving over what stands at the path.

#ifndef TESSAVIEW_WINDOWS
std::string linkText(const std::string& path) {
  char target[4096];
  const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
  return length < 0 ? "not a link" : std::string(target, static_cast<std::size_t>(length));
}
#endif

FormFile captioned(const char16_t* caption) {
  FormFile form = everyKindOfValue();
  form.setCaption(caption);
  return form;
}

std::string captionIn(const std::string& path) {
  FormFile loaded;
  FormFile::read(decodeFileName(path), loaded);
  return toDisplayUtf8(loaded.caption());
}

// The save goes to here/form1.json, a link; the file it leads to, if any, is in there/:
//
//   here/form1.json -> (the case's link text)
//   here/second -> ../there/target.json
//   there/target.json (mode 0640)
TEST(FormFileSaveTest, ASymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "makes symbolic links and file modes, which Windows' test folders do not";
#else
  const struct {
    const char* name;
    const char* link;
    const char* result;
  } kCases[] = {
      {"to_a_file_in_another_folder", "../there/target.json", "saved"},
      {"to_a_link_to_a_file", "second", "saved"},
      {"dangling", "../there/missing.json", "76 (No such file or directory)"},
      {"loop", "form1.json", "75 (Too many levels of symbolic links)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.addFolder("here");
    folder.addFolder("there");
    const std::string target = folder.pathOf("there/target.json");
    captioned(u"old").write(decodeFileName(target));
    ::chmod(target.c_str(), 0640);
    folder.addLink("here/form1.json", c.link);
    folder.addLink("here/second", "../there/target.json");
    const std::string link = folder.pathOf("here/form1.json");

    EXPECT_EQ(numberAndCause([&] { captioned(u"new").write(decodeFileName(link)); }), c.result);
    EXPECT_EQ(linkText(link), c.link);
    EXPECT_EQ(namesIn(folder.pathOf("here")), (std::vector<std::string>{"form1.json", "second"}));
    EXPECT_EQ(namesIn(folder.pathOf("there")), std::vector<std::string>{"target.json"});
    EXPECT_EQ(captionIn(target), std::string(c.result) == "saved" ? "new" : "old");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
  }
#endif
}

// In a sticky folder that every user may write, a link is followed only if it is the saver's or
// the folder owner's, as the system's protection of such folders has it; otherwise 70, and the
// file it leads to is untouched. The saver here is root; the links and folders are given owners.
//
//   shared/ (the case's mode and owner)
//     form1.json -> ../there/victim.json (the case's owner)
//     folder -> ../there (the case's owner)
//   here/via.json -> ../shared/form1.json (root's)
//   there/victim.json
TEST(FormFileSaveTest, ALinkOfAnotherUserInASharedStickyFolderIsNotFollowed) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "sticky folders and the owners of links are Linux's";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "needs links of other owners, which only root can make";
  const struct {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    const char* savedThrough;
    const char* result;
  } kCases[] = {
      {"another_users_link", 01777, 0, 65534, "shared/form1.json", "70 (Permission denied)"},
      {"reached_through_a_link_elsewhere", 01777, 0, 65534, "here/via.json",
       "70 (Permission denied)"},
      {"a_folder_link_on_the_way", 01777, 0, 65534, "shared/folder/victim.json",
       "70 (Permission denied)"},
      {"the_savers_own_folder_link", 01777, 65534, 0, "shared/folder/victim.json", "saved"},
      {"the_savers_own_link", 01777, 65534, 0, "shared/form1.json", "saved"},
      {"the_folder_owners_link", 01777, 65533, 65533, "shared/form1.json", "saved"},
      {"a_folder_that_is_not_sticky", 0777, 0, 65534, "shared/form1.json", "saved"},
      {"sticky_but_not_writable_by_all", 01775, 0, 65534, "shared/form1.json", "saved"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.addFolder("shared");
    folder.addFolder("here");
    folder.addFolder("there");
    const std::string victim = folder.pathOf("there/victim.json");
    captioned(u"old").write(decodeFileName(victim));
    folder.addLink("shared/form1.json", "../there/victim.json");
    folder.addLink("here/via.json", "../shared/form1.json");
    folder.addLink("shared/folder", "../there");
    const std::string link = folder.pathOf("shared/form1.json");
    ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::lchown(folder.pathOf("shared/folder").c_str(), c.linkOwner, c.linkOwner), 0);
    ASSERT_EQ(::chown(folder.pathOf("shared").c_str(), c.folderOwner, 0), 0);
    ASSERT_EQ(::chmod(folder.pathOf("shared").c_str(), c.folderMode), 0);
    EXPECT_EQ(numberAndCause(
                  [&] { captioned(u"new").write(decodeFileName(folder.pathOf(c.savedThrough))); }),
              c.result);
    EXPECT_EQ(captionIn(victim), std::string(c.result) == "saved" ? "new" : "old");
    EXPECT_EQ(linkText(link), "../there/victim.json");
    EXPECT_EQ(namesIn(folder.pathOf("shared")), (std::vector<std::string>{"folder", "form1.json"}));
    EXPECT_EQ(namesIn(folder.pathOf("there")), std::vector<std::string>{"victim.json"});
  }
#endif
}

// Another process swaps a FIFO and the form back and forth while saves run: the check of what
// stands at the path and the save's rename are apart, but the save exchanges the two names at
// once and puts back whatever is not the file it checked, so the FIFO is never replaced.
TEST(FormFileSaveTest, AFifoSwappedInDuringTheSaveIsNeverReplaced) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "FIFOs and renameat2's exchange of names are Linux's";
#else
  if (!TESSAVIEW_EXCHANGED_SAVES) GTEST_SKIP() << "this build renames without exchanging names";
  TempFolder folder;
  const std::string path = folder.pathOf("form1.json");
  const std::string fifo = folder.pathOf("fifo");
  captioned(u"old").write(decodeFileName(path));
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct stat fifoStatus {};
  ASSERT_EQ(::stat(fifo.c_str(), &fifoStatus), 0);
  if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "this file system cannot exchange names";
  }
  std::atomic<bool> stop{false};
  std::thread swapper([&] {
    while (!stop.load()) {
      ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    }
  });
  int saved = 0;
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string result =
        numberAndCause([&] { captioned(u"new").write(decodeFileName(path)); });
    if (result == "saved") {
      ++saved;
    } else if (result.rfind("75", 0) == 0) {
      ++refused;
    } else {
      ADD_FAILURE() << result;
    }
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(saved + refused, 300);
  // The very FIFO is still there, under one of the two names; every other name is a form (a
  // save that lost the race against the swaps may leave one under its new file's name, which
  // the next save removes).
  int fifos = 0;
  for (const std::string& name : namesIn(folder.path())) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(::lstat(folder.pathOf(name).c_str(), &status), 0);
    if (S_ISFIFO(status.st_mode)) {
      ++fifos;
      EXPECT_EQ(status.st_ino, fifoStatus.st_ino);
      EXPECT_TRUE(name == "fifo" || name == "form1.json");
    } else {
      EXPECT_TRUE(S_ISREG(status.st_mode));
      EXPECT_NE(captionIn(folder.pathOf(name)), "");
    }
  }
  EXPECT_EQ(fifos, 1);
#endif
}

TEST(FormFileSaveTest, WhatIsNotARegularFileIsRefusedAndLeftAsItWas) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "FIFOs, sockets and device nodes in a folder are Linux's";
#else
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.pathOf("fifo").c_str(), 0644), 0);
  folder.addFolder("folder");
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = folder.pathOf("socket");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // A fault here would replace the device: the superuser, who could replace /dev/null, gets a
  // null device of the test's own, and only others try /dev/null itself.
  std::string device = "/dev/null";
  if (::geteuid() == 0) {
    device = folder.pathOf("null-device");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) device.clear();
  }
  if (!device.empty()) folder.addLink("null", device);
  const struct {
    const char* name;
    std::string path;
    const char* cause;
  } kCases[] = {
      {"fifo", folder.pathOf("fifo"), ""},
      {"folder", folder.pathOf("folder"), "Is a directory"},
      {"socket", socketPath, ""},
      {"device", device, ""},
      {"link_to_a_device", device.empty() ? "" : folder.pathOf("null"), ""},
  };
  const std::vector<std::string> before = namesIn(folder.path());
  for (const auto& c : kCases) {
    if (c.path.empty()) continue;  // no device could be made
    SCOPED_TRACE(c.name);
    struct stat was {};
    ASSERT_EQ(::lstat(c.path.c_str(), &was), 0);
    try {
      everyKindOfValue().write(decodeFileName(c.path));
      ADD_FAILURE() << "saved";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), error::PathFileAccessError);
      EXPECT_NE(std::string(failure.what()).find("not a regular file"), std::string::npos)
          << failure.what();
      EXPECT_EQ(failure.cause(), c.cause);
    }
    struct stat is {};
    ASSERT_EQ(::lstat(c.path.c_str(), &is), 0);
    EXPECT_EQ(is.st_mode, was.st_mode);
    EXPECT_EQ(is.st_ino, was.st_ino);
    EXPECT_EQ(is.st_size, was.st_size);
    EXPECT_EQ(is.st_rdev, was.st_rdev);  // a device stays the same device
  }
  EXPECT_EQ(namesIn(folder.path()), before);
  if (!device.empty()) {
    EXPECT_EQ(linkText(folder.pathOf("null")), device);
  }
  ::close(listener);
#endif
}

// Run as nobody too (platform_form_file_test.unprivileged): root may write any file.
TEST(FormFileSaveTest, AWriteProtectedFileIsRefusedWith70AndKeepsItsBytes) {
  TempFolder folder;
  const std::string path = folder.pathOf("form1.json");
  captioned(u"old").write(decodeFileName(path));
#ifdef TESSAVIEW_WINDOWS
  ASSERT_TRUE(::SetFileAttributesW(widePathOf(path).c_str(), FILE_ATTRIBUTE_READONLY));
#else
  ::chmod(path.c_str(), 0444);
#endif
  const std::string previous = contentsOf(path);
  const std::string result = numberAndCause([&] { captioned(u"new").write(decodeFileName(path)); });
#ifdef TESSAVIEW_WINDOWS
  // A read-only file is refused to everyone, administrators too.
  EXPECT_EQ(result, "70 (" + windowsErrorText(ERROR_ACCESS_DENIED) + ")");
  EXPECT_EQ(contentsOf(path), previous);
  EXPECT_EQ(captionIn(path), "old");
  EXPECT_EQ(keptAttributesOf(path), DWORD{FILE_ATTRIBUTE_READONLY});
#else
  if (::geteuid() == 0) {
    EXPECT_EQ(result, "saved");
    EXPECT_EQ(captionIn(path), "new");
  } else {
    EXPECT_EQ(result, "70 (Permission denied)");
    EXPECT_EQ(contentsOf(path), previous);
  }
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0444u);
#endif
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
}

TEST(FormFileSaveTest, TheNewFileKeepsThePermissionBitsWithoutTheSpecialOnes) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "file modes are Linux's; Windows keeps only the read-only attribute";
#else
  const struct {
    mode_t before;
    mode_t after;
  } kCases[] = {{0640, 0640},  {0600, 0600},  {0755, 0755}, {04755, 0755},
                {02775, 0775}, {01644, 0644}, {07777, 0777}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.before);
    TempFolder folder;
    const std::string path = folder.pathOf("form1.json");
    captioned(u"old").write(decodeFileName(path));
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    captioned(u"new").write(decodeFileName(path));
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.after);
    EXPECT_EQ(captionIn(path), "new");
  }
#endif
}

TEST(FormFileSaveTest, TheNewFileKeepsTheOwnerAndGroupWhereTheProcessMaySetThem) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a file's owner and group are Linux's";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser may give a file to another owner";
  TempFolder folder;
  const std::string path = folder.pathOf("form1.json");
  captioned(u"old").write(decodeFileName(path));
  ASSERT_EQ(::chown(path.c_str(), 65534, 65533), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  captioned(u"new").write(decodeFileName(path));
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 65534u);
  EXPECT_EQ(status.st_gid, 65533u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
#endif
}

#ifndef TESSAVIEW_WINDOWS
// Runs step in a child process and answers what it returned, or how the child ended.
std::string inChildProcess(const std::function<std::string()>& step) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string answer;
    try {
      answer = step();
    } catch (const RuntimeError& failure) {
      answer = "error " + std::to_string(failure.number());
    }
    (void)!::write(channel[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[256];
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    answer.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return answer;
}

// A form of about 400 KB: larger than the small file system below, well within the size limit.
FormFile largeForm() {
  FormFile form = everyKindOfValue();
  PropertyBag& bag = form.findControl(u"Dir1")->properties;
  for (int i = 0; i < 5000; ++i) {
    bag.setEntry(u"entry" + decodeFileName(std::to_string(i)), Variant(std::u16string(40, u'x')));
  }
  return form;
}

// Runs step as nobody (uid and gid 65534, no other groups) in a child process.
std::string asNobody(const std::function<std::string()>& step) {
  return inChildProcess([&] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
      return std::string("cannot become nobody");
    }
    return step();
  });
}
#endif

// A file of another owner that this user may write, in a folder this user may write: a new file
// would be this user's, so the file is written in place and keeps its owner, group and mode. One
// this user may write but not read is written in place too, with no copy.
TEST(FormFileSaveTest, AFileOfAnotherOwnerIsWrittenInPlaceAndKeepsItsOwner) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a file's owner, group and mode are Linux's";
#else
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another owner, which only root can make";
  for (const mode_t mode : {mode_t{0666}, mode_t{0662}, mode_t{04666}}) {
    SCOPED_TRACE(mode);
    TempFolder folder;
    ::chmod(folder.path().c_str(), 0777);
    const std::string path = folder.pathOf("form1.json");
    captioned(u"old").write(decodeFileName(path));
    ASSERT_EQ(::chown(path.c_str(), 0, 65533), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string saved = asNobody(
        [&] { return numberAndCause([&] { captioned(u"new").write(decodeFileName(path)); }); });
    ASSERT_EQ(saved, "saved");
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_ino, before.st_ino);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_gid, 65533u);
    // Written by another user, the file loses its set-user-id bit, as any such write does.
    EXPECT_EQ(status.st_mode & 07777, mode & 0777);
    EXPECT_EQ(captionIn(path), "new");
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
  }
#endif
}

// A file with other hard links is written in place: every link shows the new bytes.
TEST(FormFileSaveTest, AFileWithOtherHardLinksIsWrittenInPlaceForEveryLink) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "hard links are written in place by Linux's save only";
#else
  TempFolder folder;
  folder.addFolder("other");
  const std::string path = folder.pathOf("form1.json");
  const std::string other = folder.pathOf("other/shared.json");
  captioned(u"old").write(decodeFileName(path));
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  captioned(u"new").write(decodeFileName(path));
  EXPECT_EQ(captionIn(path), "new");
  EXPECT_EQ(captionIn(other), "new");
  struct stat one {};
  struct stat two {};
  ASSERT_EQ(::stat(path.c_str(), &one), 0);
  ASSERT_EQ(::stat(other.c_str(), &two), 0);
  EXPECT_EQ(one.st_ino, two.st_ino);
  EXPECT_EQ(one.st_nlink, 2u);
  EXPECT_EQ(one.st_mode & 07777, 0640u);
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"form1.json", "other"}));
  // Saved through the other link too, and shorter than before: no old bytes remain at the end.
  FormFile{}.write(decodeFileName(other));
  EXPECT_EQ(contentsOf(path), contentsOf(other));
  FormFile loaded;
  FormFile::read(decodeFileName(path), loaded);
  EXPECT_EQ(held(loaded), "");
#endif
}

// Written in place, a save that fails puts the old bytes back and leaves no copy; one killed
// while writing leaves the copy of the old bytes beside the file, under its name and "~".
TEST(FormFileSaveTest, AFailedSaveInPlaceKeepsTheOldBytesAndAKilledOneLeavesTheirCopy) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "hard links, RLIMIT_FSIZE and saves killed in a forked child are Linux's";
#else
  TempFolder folder;
  const std::string path = folder.pathOf("form1.json");
  captioned(u"old").write(decodeFileName(path));
  ASSERT_EQ(::link(path.c_str(), folder.pathOf("link.json").c_str()), 0);
  const std::string previous = contentsOf(path);
  const FormFile large = largeForm();
  {
    const FileSizeLimit limit(previous.size() + 16);
    EXPECT_EQ(numberAndCause([&] { large.write(decodeFileName(path)); }),
              std::to_string(errorNumberFromErrno(EFBIG)) + " (" + errnoText(EFBIG) + ")");
  }
  EXPECT_EQ(contentsOf(path), previous);
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"form1.json", "link.json"}));

  const std::string ended = inChildProcess([&] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{previous.size() + 16, previous.size() + 16};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    large.write(decodeFileName(path));
    return std::string("saved");
  });
  EXPECT_EQ(ended, "killed by signal " + std::to_string(SIGXFSZ));
  EXPECT_EQ(namesIn(folder.path()),
            (std::vector<std::string>{"form1.json", "form1.json~", "link.json"}));
  EXPECT_EQ(contentsOf(folder.pathOf("form1.json~")), previous);
  // The next save replaces that copy with one of its own and removes it when done.
  captioned(u"newer").write(decodeFileName(path));
  EXPECT_EQ(captionIn(folder.pathOf("link.json")), "newer");
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"form1.json", "link.json"}));
#endif
}

#ifndef TESSAVIEW_WINDOWS
// Sets the umask for the life of the object.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};
#endif

TEST(FormFileSaveTest, ANewFileGetsReadAndWriteForAllLessTheUmask) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "the umask and file modes are Linux's";
#else
  for (const mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    TempFolder folder;
    {
      const ScopedUmask umask(mask);
      everyKindOfValue().write(decodeFileName(folder.pathOf("form1.json")));
    }
    struct stat status {};
    ASSERT_EQ(::stat(folder.pathOf("form1.json").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666u & ~mask);
  }
#endif
}

// A kill while the new file is written leaves at most that file (none where the system keeps
// files without a name), and the next save in the folder removes it.
TEST(FormFileSaveTest, AKillWhileWritingLeavesNoFileBehindTheNextSave) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "kills a save in a forked child at RLIMIT_FSIZE; unnamed files are Linux's";
#else
  TempFolder folder;
  const std::string path = folder.pathOf("form1.json");
  captioned(u"old").write(decodeFileName(path));
  const std::string previous = contentsOf(path);
  // A write past the file size limit kills the process (SIGXFSZ) in the middle of the save.
  const std::string ended = inChildProcess([&] {
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_DFL);
    captioned(u"new").write(decodeFileName(path));
    return std::string("saved");
  });
  EXPECT_EQ(ended, "killed by signal " + std::to_string(SIGXFSZ));
  EXPECT_EQ(contentsOf(path), previous);
  if (TESSAVIEW_UNNAMED_SAVE_FILES) {
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
  } else {
    EXPECT_EQ(namesIn(folder.path()).size(), 2u);
  }
  captioned(u"newer").write(decodeFileName(path));
  EXPECT_EQ(captionIn(path), "newer");
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"form1.json"});
#endif
}

// Saves killed at any moment, again and again, while another process saves in the same folder
// all along: the living save's new files are never taken from it, and once the kills stop one
// save leaves the folder as it was.
TEST(FormFileSaveTest, SavesKilledAtAnyMomentLeaveNothingOnceTheNextSaveIsDone) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "kills saves in forked children";
#else
  TempFolder folder;
  const std::string path = folder.pathOf("form1.json");
  const std::string steady = folder.pathOf("steady.json");
  captioned(u"old").write(decodeFileName(path));
  // The steady saver saves until it is told to stop, and reports its first failure.
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  const pid_t steadySaver = ::fork();
  if (steadySaver == 0) {
    ::close(stop[1]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    char byte;
    for (int i = 0; ::read(stop[0], &byte, 1) != 1; ++i) {
      const std::string result =
          numberAndCause([&] { captioned(u"steady").write(decodeFileName(steady)); });
      if (result != "saved") {
        std::fprintf(stderr, "the living save failed: %s\n", result.c_str());
        ::_exit(1);
      }
    }
    ::_exit(0);
  }
  ::close(stop[0]);
  // A steady saver that failed has closed its end: telling it to stop must not end this test.
  std::signal(SIGPIPE, SIG_IGN);
  std::mt19937 random(19);
  for (int round = 0; round < 150; ++round) {
    const pid_t saver = ::fork();
    if (saver == 0) {
      for (;;) captioned(u"killed").write(decodeFileName(path));
    }
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 3000)(random)));
    ::kill(saver, SIGKILL);
    ::waitpid(saver, nullptr, 0);
  }
  (void)!::write(stop[1], "x", 1);
  int status = 0;
  ::waitpid(steadySaver, &status, 0);
  ::close(stop[1]);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a living save failed";
  captioned(u"last").write(decodeFileName(path));
  EXPECT_EQ(captionIn(path), "last");
  EXPECT_EQ(captionIn(steady), "steady");
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"form1.json", "steady.json"}));
#endif
}

// What a save that died left is known by its name and by a lock nobody holds: a file of that
// name that a living process holds locked stays, and so does anything of another name or kind.
TEST(FormFileSaveTest, OnlyTheUnlockedNewFilesOfDeadSavesAreRemoved) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "OFD locks and FIFOs are Linux's";
#else
  TempFolder folder;
  const std::string path = folder.pathOf("form1.json");
  captioned(u"old").write(decodeFileName(path));
  folder.addFile(".tessaview-save-dead0000", 10);
  folder.addFile(".tessaview-save-held0000", 10);
  folder.addFile(".tessaview-save-short", 10);
  folder.addFile(".tessaview-save-UPPER000", 10);
  folder.addFile("tessaview-save-abcdefgh", 10);
  ASSERT_EQ(::mkfifo(folder.pathOf(".tessaview-save-fifo0000").c_str(), 0600), 0);
  folder.addFolder(".tessaview-save-fold0000");
  // Held as a living save holds its new file: a lock of its own opening of the file.
  const int held = ::open(folder.pathOf(".tessaview-save-held0000").c_str(), O_RDWR);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
  captioned(u"new").write(decodeFileName(path));
  EXPECT_EQ(
      namesIn(folder.path()),
      (std::vector<std::string>{".tessaview-save-UPPER000", ".tessaview-save-fifo0000",
                                ".tessaview-save-fold0000", ".tessaview-save-held0000",
                                ".tessaview-save-short", "form1.json", "tessaview-save-abcdefgh"}));
  ::close(held);
  captioned(u"newer").write(decodeFileName(path));
  EXPECT_EQ(namesIn(folder.path()),
            (std::vector<std::string>{".tessaview-save-UPPER000", ".tessaview-save-fifo0000",
                                      ".tessaview-save-fold0000", ".tessaview-save-short",
                                      "form1.json", "tessaview-save-abcdefgh"}));
#endif
}

TEST(FormFileSaveTest, AFullDiskIs61AndKeepsThePreviousFile) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "mounts a small tmpfs in a mount namespace of a forked child";
#else
  TempFolder folder;
  const std::string mountPoint = folder.pathOf("small");
  folder.addFolder("small");
  const FormFile large = largeForm();
  // The small file system is mounted in a mount namespace of the child's own, so that nothing
  // else ever sees it and it goes with the child.
  const std::string result = inChildProcess([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tessaview-test", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
      return "cannot mount";
    }
    const std::string path = mountPoint + "/form1.json";
    captioned(u"old").write(decodeFileName(path));
    const std::string previous = contentsOf(path);
    std::string answer = numberAndCause([&] { large.write(decodeFileName(path)); });
    if (contentsOf(path) != previous) answer += ", the previous file changed";
    for (const auto& name : namesIn(mountPoint)) answer += ", " + name;
    return answer;
  });
  if (result == "cannot mount") GTEST_SKIP() << "no small file system can be mounted here";
  EXPECT_EQ(result, "61 (No space left on device), form1.json");
#endif
}

TEST(FormFileTest, AMissingFormFileIs53) {
  TempFolder folder;
  FormFile form;
#ifdef TESSAVIEW_WINDOWS
  const std::string cause = windowsErrorText(ERROR_FILE_NOT_FOUND);
#else
  const std::string cause = "No such file or directory";
#endif
  EXPECT_EQ(
      numberAndCause([&] { FormFile::read(decodeFileName(folder.pathOf("missing.json")), form); }),
      "53 (" + cause + ")");
}

// ---------------------------------------------------------------------------------------------
// Reading from what stands at the path.

#ifndef TESSAVIEW_WINDOWS
// What reading the form at path answers: "read Form1", or the error's number, text and cause.
std::string readAnswer(const std::string& path) {
  try {
    FormFile form;
    FormFile::read(decodeFileName(path), form);
    return "read " + toDisplayUtf8(form.name());
  } catch (const RuntimeError& failure) {
    const std::string text = failure.what();
    return std::to_string(failure.number()) + " " + text.substr(text.rfind(": ") + 2) +
           (failure.cause().empty() ? "" : " (" + failure.cause() + ")");
  }
}

// A socket bound at a path, closed with the object.
class BoundSocket {
 public:
  explicit BoundSocket(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    path.copy(address.sun_path, path.size());
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() { ::close(fd_); }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};
#endif

// Each read runs in a child process that an alarm ends, so that a read which waits (on a FIFO
// no process writes to, say) fails the test instead of hanging it.
//
//   form1.json            a form
//   to_form -> form1.json
//   fifo                  a FIFO with no writer
//   to_fifo -> fifo
//   folder/
//   socket                a bound socket
//   device                a null device of the test's own (the superuser only; else /dev/null)
TEST(FormFileReadTest, WhatIsNotARegularFileIsRefusedAtOnceWith75AndALinkToAFormReads) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "FIFOs, sockets, device nodes and symbolic links in a folder are Linux's";
#else
  TempFolder folder;
  captioned(u"old").write(decodeFileName(folder.pathOf("form1.json")));
  folder.addLink("to_form", "form1.json");
  ASSERT_EQ(::mkfifo(folder.pathOf("fifo").c_str(), 0644), 0);
  folder.addLink("to_fifo", "fifo");
  folder.addFolder("folder");
  const BoundSocket listener(folder.pathOf("socket"));
  ASSERT_TRUE(listener.bound());
  std::string device = "/dev/null";
  if (::geteuid() == 0 &&
      ::mknod(folder.pathOf("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
    device = folder.pathOf("device");
  }
  const struct {
    const char* name;
    std::string path;
    const char* answer;
  } kCases[] = {
      {"form", folder.pathOf("form1.json"), "read Form1"},
      {"link_to_a_form", folder.pathOf("to_form"), "read Form1"},
      {"fifo", folder.pathOf("fifo"), "75 a FIFO, not a regular file"},
      {"link_to_a_fifo", folder.pathOf("to_fifo"), "75 a FIFO, not a regular file"},
      {"folder", folder.pathOf("folder"), "75 a folder, not a regular file (Is a directory)"},
      {"socket", folder.pathOf("socket"), "75 a socket, not a regular file"},
      {"device", device, "75 a device, not a regular file"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inChildProcess([&] {
                ::alarm(5);
                return readAnswer(c.path);
              }),
              c.answer);
  }
#endif
}

}  // namespace
}  // namespace tessaview

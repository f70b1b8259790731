// Sections: [reading a document] field readers, form/control/entry readers;
// [writing a document] texts, entries, the form; [files] reading with a size cap (saving is
// FileReplacement's).
#include "tessaview/automation/form_file.hpp"

#ifndef TESSAVIEW_WINDOWS
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "tessaview/automation/internal/capped_read.hpp"
#include "tessaview/automation/internal/file_kind.hpp"
#include "tessaview/automation/internal/file_replacement.hpp"
#include "tessaview/automation/internal/json_guard.hpp"
#include "tessaview/automation/internal/json_writer.hpp"
#include "tessaview/base/font.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

using Json = nlohmann::json;

// The quoted texts are appended in place rather than made as "\"" + std::string&&: at -O3 GCC 12
// reports an overlapping copy inside that operator+ which cannot happen (-Wrestrict, a false
// positive fixed in GCC 13), and would stop a program's -Werror Release build of these sources.
std::string inQuotes(std::string_view text, std::string_view after = {}) {
  std::string out;
  out.reserve(text.size() + after.size() + 2);
  out += '"';
  out += text;
  out += '"';
  out += after;
  return out;
}

std::string quotedName(std::u16string_view text) { return inQuotes(toDisplayUtf8(text)); }

// Every error of a document names the place it was found, such as
// `control "Tessaview1", entry "font": "size" is out of range`.
[[noreturn]] void fail(int number, const std::string& where, std::string_view what) {
  throw RuntimeError(number, where + ": " + std::string(what));
}

std::string fieldText(std::string_view field, std::string_view what) {
  std::string after = " ";
  after += what;
  return inQuotes(field, after);
}

// ---------------------------------------------------------------------------------------------
// [reading a document]

const Json& required(const Json& object, const char* field, const std::string& where) {
  const auto found = object.find(field);
  if (found == object.end())
    fail(error::InvalidPropertyValue, where, fieldText(field, "is missing"));
  return *found;
}

int64_t integerFrom(const Json& value, int64_t minimum, int64_t maximum, const std::string& where,
                    std::string_view field) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (maximum < 0 || number > static_cast<uint64_t>(maximum)) {
      fail(error::Overflow, where, fieldText(field, "is out of range"));
    }
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<int64_t>();
    if (number < minimum || number > maximum)
      fail(error::Overflow, where, fieldText(field, "is out of range"));
    return number;
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    if (number < static_cast<double>(minimum) || number > static_cast<double>(maximum)) {
      fail(error::Overflow, where, fieldText(field, "is out of range"));
    }
  }
  fail(error::TypeMismatch, where, fieldText(field, "is not an integer"));
}

template <typename Integer>
Integer integerField(const Json& value, const std::string& where, std::string_view field,
                     Integer minimum = std::numeric_limits<Integer>::min()) {
  return static_cast<Integer>(
      integerFrom(value, minimum, std::numeric_limits<Integer>::max(), where, field));
}

bool booleanFrom(const Json& value, const std::string& where, std::string_view field) {
  if (!value.is_boolean()) fail(error::TypeMismatch, where, fieldText(field, "is not a Boolean"));
  return value.get<bool>();
}

// A JSON string, or {"utf16": [code units]} for a text no JSON string can carry.
std::u16string textFrom(const Json& value, const std::string& where, std::string_view field) {
  // The parser accepts only well-formed UTF-8, so the string decodes to the same code points.
  if (value.is_string()) return fromUtf8(value.get_ref<const std::string&>());
  if (value.is_object()) {
    const auto units = value.find("utf16");
    if (value.size() == 1 && units != value.end() && units->is_array()) {
      std::u16string text;
      text.reserve(units->size());
      for (const auto& unit : *units) text.push_back(integerField<char16_t>(unit, where, field));
      return text;
    }
  }
  fail(error::TypeMismatch, where, fieldText(field, "is not a text"));
}

// A name that identifies a control or an entry: a text that is not empty.
std::u16string nameFrom(const Json& object, const std::string& where) {
  auto name = textFrom(required(object, "name", where), where, "name");
  if (name.empty()) fail(error::InvalidPropertyValue, where, fieldText("name", "is empty"));
  return name;
}

TwipsRect rectFrom(const Json& object, const std::string& where) {
  TwipsRect rect;
  rect.left = integerField<int32_t>(required(object, "left", where), where, "left");
  rect.top = integerField<int32_t>(required(object, "top", where), where, "top");
  rect.width = integerField<int32_t>(required(object, "width", where), where, "width", 0);
  rect.height = integerField<int32_t>(required(object, "height", where), where, "height", 0);
  return rect;
}

std::shared_ptr<Font> fontFrom(const Json& value, const std::string& where) {
  if (!value.is_object()) fail(error::TypeMismatch, where, fieldText("value", "is not a font"));
  auto font = std::make_shared<Font>();
  font->setName(textFrom(required(value, "name", where), where, "name"));
  const Json& size = required(value, "size", where);
  if (!size.is_number()) fail(error::TypeMismatch, where, fieldText("size", "is not a number"));
  const double points = size.get<double>();
  // A size no face is drawn at would draw the list in specks, or not at all.
  if (!Font::isDrawableSize(points)) {
    fail(error::InvalidPropertyValue, where, fieldText("size", "is not a size a font is drawn at"));
  }
  font->setSize(points);
  font->setWeight(integerField<int16_t>(required(value, "weight", where), where, "weight"));
  font->setCharset(integerField<int16_t>(required(value, "charset", where), where, "charset"));
  font->setItalic(booleanFrom(required(value, "italic", where), where, "italic"));
  font->setUnderline(booleanFrom(required(value, "underline", where), where, "underline"));
  font->setStrikethrough(
      booleanFrom(required(value, "strikethrough", where), where, "strikethrough"));
  return font;
}

Variant entryValue(const Json& entry, const std::string& where) {
  const Json& typeField = required(entry, "type", where);
  if (!typeField.is_string()) fail(error::TypeMismatch, where, fieldText("type", "is not a text"));
  const auto& type = typeField.get_ref<const std::string&>();
  auto value = [&]() -> const Json& { return required(entry, "value", where); };
  if (type == "int16") return integerField<int16_t>(value(), where, "value");
  if (type == "int32") return integerField<int32_t>(value(), where, "value");
  if (type == "single") {
    if (!value().is_number())
      fail(error::TypeMismatch, where, fieldText("value", "is not a number"));
    const double number = value().get<double>();
    if (std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
      fail(error::Overflow, where, fieldText("value", "is out of range"));
    }
    return static_cast<float>(number);
  }
  if (type == "bool") return booleanFrom(value(), where, "value");
  if (type == "text") return textFrom(value(), where, "value");
  if (type == "font") return fontFrom(value(), where);
  if (type == "none" || type == "empty") {
    const auto given = entry.find("value");
    if (given != entry.end() && !given->is_null()) {
      fail(error::TypeMismatch, where, fieldText("value", "is given for a value-less type"));
    }
    return type == "none" ? Variant::none() : Variant();
  }
  fail(error::TypeMismatch, where, fieldText("type", "is not a known type"));
}

void readEntry(const Json& entry, std::size_t number, const std::string& controlWhere,
               PropertyBag& bag) {
  std::string where = controlWhere + ", entry " + std::to_string(number);
  if (!entry.is_object()) fail(error::TypeMismatch, where, "is not an object");
  const auto name = nameFrom(entry, where);
  where = controlWhere + ", entry " + quotedName(name);
  // The bag matches names without regard to case: two such entries could never both be read.
  if (bag.contains(name)) fail(error::InvalidPropertyValue, where, "duplicate entry name");
  bag.setEntry(name, entryValue(entry, where));
}

void readControl(const Json& object, std::size_t number, FormFile& form) {
  std::string where = "control " + std::to_string(number);
  if (!object.is_object()) fail(error::TypeMismatch, where, "is not an object");
  FormControl control;
  control.name = nameFrom(object, where);
  where = "control " + quotedName(control.name);
  if (form.findControl(control.name) != nullptr) {
    fail(error::InvalidPropertyValue, where, "duplicate control name");
  }
  control.className = textFrom(required(object, "class", where), where, "class");
  control.bounds = rectFrom(object, where);
  const auto entries = object.find("properties");
  if (entries != object.end() && !entries->is_array()) {
    fail(error::TypeMismatch, where, fieldText("properties", "is not an array"));
  }
  // Placed first, then filled entry by entry, so that a bad entry leaves the ones before it.
  FormControl& placed = form.addControl(std::move(control));
  if (entries == object.end()) return;
  for (std::size_t i = 0; i < entries->size(); ++i) {
    readEntry((*entries)[i], i + 1, where, placed.properties);
  }
}

// ---------------------------------------------------------------------------------------------
// [writing a document]
//
// A saved form puts each control and each entry on a line of its own, so that a change to one of
// them shows as a change to one line:
//
//   {"name": "Form1", "caption": "Form1",
//    "client": {"left": 1620, "top": 3285, "width": 8385, "height": 5355},
//    "controls": [
//     {"name": "Tessaview1", "class": "Velmont.Tessaview", "left": 2400, ..., "properties": [
//       {"name": "_extentx", "type": "int32", "value": 10186},
//       {"name": "font", "type": "font", "value": {"name": "Serif", "size": 9, ...}}]}]}
//
// Those spaces and line breaks could take a document that was read within 1 MiB past it. Such a
// form is written compact, without them and without the empty "properties" of a control that has
// no entries (which reading takes as none) if it must: that document is no longer than any
// document that reads as the same form, so whatever was read can be written back.

struct Layout {
  JsonWriter::Spacing spacing;
  bool writesEmptyProperties;
};

constexpr Layout kLayouts[] = {
    {JsonWriter::Spacing::Readable, true},
    {JsonWriter::Spacing::Compact, true},
    {JsonWriter::Spacing::Compact, false},
};

bool hasLoneSurrogate(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;  // a pair
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// The length of {"utf16":[u,...]} for text, written compact.
std::size_t unitsLength(std::u16string_view text) {
  std::size_t length = std::string_view(R"({"utf16":[]})").size();
  for (const char16_t unit : text) length += std::to_string(unit).size() + 1;
  return text.empty() ? length : length - 1;  // no comma after the last unit
}

void writeUnits(JsonWriter& out, std::u16string_view text) {
  out.beginObject();
  out.key("utf16");
  out.beginArray();
  for (const char16_t unit : text) out.integer(unit);
  out.endArray();
  out.endObject();
}

// A JSON string, unless the text holds a lone surrogate, which no JSON string can carry, or is
// shorter as its code units (control characters: "1," against "\u0001"). Both forms read back.
void writeText(JsonWriter& out, std::u16string_view text) {
  if (!hasLoneSurrogate(text)) {
    // Without lone surrogates the display form is the exact UTF-8 of the text.
    const std::string utf8 = toDisplayUtf8(text);
    if (JsonWriter::stringLength(utf8) <= unitsLength(text)) {
      out.string(utf8);
      return;
    }
  }
  writeUnits(out, text);
}

// What reading refuses, writing refuses too, so that every saved document reads back.
void checkSaveable(const TwipsRect& rect, const std::string& where) {
  if (rect.width < 0 || rect.height < 0) {
    fail(error::InvalidPropertyValue, where, "a negative size cannot be saved");
  }
}

void checkSaveableName(std::u16string_view name, const std::string& where) {
  if (name.empty()) fail(error::InvalidPropertyValue, where, "an empty name cannot be saved");
}

void writeFont(JsonWriter& out, const Font& font, const std::string& where) {
  if (!Font::isDrawableSize(font.Size())) {
    fail(error::InvalidPropertyValue, where, "the font size cannot be saved");
  }
  out.beginObject();
  out.key("name");
  writeText(out, font.Name());
  out.key("size");
  out.number(font.Size());
  out.key("weight");
  out.integer(font.Weight());
  out.key("charset");
  out.integer(font.Charset());
  out.key("italic");
  out.boolean(font.Italic());
  out.key("underline");
  out.boolean(font.Underline());
  out.key("strikethrough");
  out.boolean(font.Strikethrough());
  out.endObject();
}

void writeEntry(JsonWriter& out, const PropertyBag::Entry& entry, const std::string& controlWhere) {
  const auto& [name, value] = entry;
  const std::string where = controlWhere + ", entry " + quotedName(name);
  checkSaveableName(name, where);
  out.beginObject();
  out.key("name");
  writeText(out, name);
  // The type, then the value's key: the value itself follows.
  auto typed = [&](const char* type) {
    out.key("type");
    out.string(type);
    out.key("value");
  };
  switch (value.type()) {
    case VariantType::Empty:
      out.key("type");
      out.string("empty");
      break;
    case VariantType::Int16:
      typed("int16");
      out.integer(value.toInt16());
      break;
    case VariantType::Int32:
      typed("int32");
      out.integer(value.toInt32());
      break;
    case VariantType::Single:
      if (!std::isfinite(value.toSingle())) {
        fail(error::InvalidPropertyValue, where, "a number that is not finite cannot be saved");
      }
      typed("single");
      out.number(value.toSingle());
      break;
    case VariantType::Boolean:
      typed("bool");
      out.boolean(value.toBoolean());
      break;
    case VariantType::Text:
      typed("text");
      writeText(out, value.toText());
      break;
    case VariantType::Font:
      typed("font");
      writeFont(out, *value.toFont(), where);
      break;
    case VariantType::Object:
      out.key("type");
      out.string("none");
      break;  // the list view's objects are not saved
  }
  out.endObject();
}

void writeRectFields(JsonWriter& out, const TwipsRect& rect) {
  out.key("left");
  out.integer(rect.left);
  out.key("top");
  out.integer(rect.top);
  out.key("width");
  out.integer(rect.width);
  out.key("height");
  out.integer(rect.height);
}

void writeControl(JsonWriter& out, const FormControl& control, const Layout& layout) {
  const std::string where = "control " + quotedName(control.name);
  checkSaveableName(control.name, where);
  checkSaveable(control.bounds, where);
  out.beginObject();
  out.key("name");
  writeText(out, control.name);
  out.key("class");
  writeText(out, control.className);
  writeRectFields(out, control.bounds);
  const auto& entries = control.properties.entries();
  if (!entries.empty() || layout.writesEmptyProperties) {
    out.key("properties");
    out.beginArray();
    for (const auto& entry : entries) {
      out.breakLine(4);
      writeEntry(out, entry, where);
    }
    out.endArray();
  }
  out.endObject();
}

std::string documentIn(const FormFile& form, const Layout& layout) {
  JsonWriter out(layout.spacing);
  out.beginObject();
  out.key("name");
  writeText(out, form.name());
  out.key("caption");
  writeText(out, form.caption());
  checkSaveable(form.clientArea(), "form client area");
  out.breakLine(1);
  out.key("client");
  out.beginObject();
  writeRectFields(out, form.clientArea());
  out.endObject();
  out.breakLine(1);
  out.key("controls");
  out.beginArray();
  for (const auto& control : form.controls()) {
    out.breakLine(2);
    writeControl(out, control, layout);
  }
  out.endArray();
  out.endObject();
  return layout.spacing == JsonWriter::Spacing::Readable ? out.take() + "\n" : out.take();
}

// ---------------------------------------------------------------------------------------------
// [files]

[[noreturn]] void tooLarge(const std::string& displayName) {
  throw RuntimeError(error::OutOfMemory, "form document over 1 MiB: " + displayName);
}

#ifdef TESSAVIEW_WINDOWS
std::string readCapped(const std::string& path, const std::string& displayName) {
  return readCappedFile(path, displayName, FormFile::kMaxDocumentBytes);
}
#else
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Gives up the descriptor, which the caller closes.
  void release() { fd_ = -1; }
  // Closes now, reporting the error a deferred write may only show here.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// Opens the form file for reading, refusing with 75 whatever is not a regular file (a link to one
// reads). The open must not wait: without O_NONBLOCK a FIFO no process writes to would block it
// for ever, and O_NOCTTY keeps a terminal from becoming this process's own.
int openRegularFile(const std::string& path, const std::string& displayName, struct stat& status) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int failure = errno;
    if (failure == ENOENT) throw RuntimeError(error::FileNotFound, displayName, errnoText(ENOENT));
    // A socket cannot be opened at all (ENXIO): it is refused as the save refuses it.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
      refuseNonRegularFile(displayName, status.st_mode);
    }
    throwFromErrno(failure, displayName);
  }
  FileDescriptor file(fd);
  if (::fstat(fd, &status) != 0) throwFromErrno(errno, displayName);
  if (!S_ISREG(status.st_mode)) refuseNonRegularFile(displayName, status.st_mode);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    throwFromErrno(errno, displayName);
  }
  file.release();
  return fd;
}

std::string readCapped(const std::string& path, const std::string& displayName) {
  struct stat status {};
  FileDescriptor file(openRegularFile(path, displayName, status));
  if (status.st_size > static_cast<off_t>(FormFile::kMaxDocumentBytes)) tooLarge(displayName);
  // The size may change while reading, and some files report none: the cap holds regardless.
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) throwFromErrno(errno, displayName);
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
    if (bytes.size() > FormFile::kMaxDocumentBytes) tooLarge(displayName);
  }
  return bytes;
}
#endif

}  // namespace

FormControl& FormFile::addControl(FormControl control) {
  const auto [place, added] = indexByLoweredName_.try_emplace(lowerCase(control.name), 0);
  if (!added) {
    throw RuntimeError(error::InvalidPropertyValue,
                       "duplicate control name " + quotedName(control.name));
  }
  place->second = controls_.size();
  try {
    controls_.push_back(std::move(control));
  } catch (...) {
    indexByLoweredName_.erase(place);  // no index entry for a control that is not there
    throw;
  }
  return controls_.back();
}

FormControl* FormFile::findControl(std::u16string_view name) {
  return const_cast<FormControl*>(std::as_const(*this).findControl(name));
}

const FormControl* FormFile::findControl(std::u16string_view name) const {
  const auto found = indexByLoweredName_.find(lowerCase(name));
  if (found == indexByLoweredName_.end()) return nullptr;
  // Lowered texts are equal exactly when the names are equal ignoring case (as in PropertyBag).
  assert(equalsIgnoringCase(controls_[found->second].name, name));
  return &controls_[found->second];
}

void FormFile::parse(std::string_view document, FormFile& form) {
  form = FormFile{};
  if (document.size() > kMaxDocumentBytes) tooLarge(std::to_string(document.size()) + " bytes");
  // Nesting, repeated keys and malformed JSON are refused in one pass, before any part is applied.
  const Json root = parseGuardedJson(document, kMaxNesting);
  const std::string where = "form";
  if (!root.is_object())
    fail(error::InvalidPropertyValue, where, "the document is not a JSON object");
  form.name_ = textFrom(required(root, "name", where), where, "name");
  form.caption_ = textFrom(required(root, "caption", where), where, "caption");
  const Json& client = required(root, "client", where);
  if (!client.is_object())
    fail(error::TypeMismatch, where, fieldText("client", "is not an object"));
  form.clientArea_ = rectFrom(client, "form client area");
  const Json& controls = required(root, "controls", where);
  if (!controls.is_array())
    fail(error::TypeMismatch, where, fieldText("controls", "is not an array"));
  for (std::size_t i = 0; i < controls.size(); ++i) readControl(controls[i], i + 1, form);
}

void FormFile::read(std::u16string_view fileName, FormFile& form) {
  const std::string displayName = toDisplayUtf8(fileName);
  parse(readCapped(encodeFileName(fileName), displayName), form);
}

std::string FormFile::toJson() const {
  for (const Layout& layout : kLayouts) {
    std::string document = documentIn(*this, layout);
    // A document too large to be read back must not replace one that can be.
    if (document.size() <= kMaxDocumentBytes) return document;
  }
  tooLarge("form " + quotedName(name_));
}

void FormFile::write(std::u16string_view fileName) const {
  const std::string document = toJson();
  FileReplacement(encodeFileName(fileName), toDisplayUtf8(fileName)).replaceWith(document);
}

}  // namespace tessaview

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tessaview/automation/property_bag.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// A place and size on a form, in twips.
struct TwipsRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;

  friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
};

// One control placed on a form: its name, its class, where it sits and the property set it saved.
struct FormControl {
  std::u16string name;
  std::u16string className;
  TwipsRect bounds;
  PropertyBag properties;
};

// A form and its controls' saved property sets, kept as a JSON document:
//
//   {"name": "Form1", "caption": "Form1",
//    "client": {"left": 1620, "top": 3285, "width": 8385, "height": 5355},
//    "controls": [{"name": "Tessaview1", "class": "Velmont.Tessaview",
//                  "left": 2400, "top": 360, "width": 5775, "height": 4215,
//                  "properties": [{"name": "_extentx", "type": "int32", "value": 10186}, ...]}]}
//
// An entry's "type" is "int16", "int32", "single", "bool", "text", "font", "none" or "empty"; a
// font's value is {"name", "size", "weight", "charset", "italic", "underline", "strikethrough"}.
// A text is a JSON string, except a text holding lone surrogates (such as a folder whose name is
// not UTF-8), which no JSON string can carry: it is {"utf16": [code units]}. Either form is read
// wherever a text goes, so every text round-trips exactly.
//
// The document is untrusted. Reading fails with a numbered error that names the entry: 7 for a
// document over 1 MiB; 380 for malformed JSON (anything but whitespace after the document, a NUL
// byte included, makes it so), nesting deeper than 32 levels, a duplicate key, a duplicate
// control or entry name (names compare without regard to case) or a missing field; 13 for a value
// of the wrong type; 6 for a value out of range.
class TESSAVIEW_PLATFORM_EXPORT FormFile {
 public:
  static constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;
  static constexpr int kMaxNesting = 32;

  const std::u16string& name() const { return name_; }
  void setName(std::u16string name) { name_ = std::move(name); }
  const std::u16string& caption() const { return caption_; }
  void setCaption(std::u16string caption) { caption_ = std::move(caption); }
  const TwipsRect& clientArea() const { return clientArea_; }
  void setClientArea(const TwipsRect& area) { clientArea_ = area; }

  const std::vector<FormControl>& controls() const { return controls_; }
  // Appends a control; a name already on the form (ignoring case) raises 380. The reference
  // holds until the next control is added. A control's name stays as it was added: the form
  // finds its controls by it.
  FormControl& addControl(FormControl control);
  // The control of that name (ignoring case), or nullptr. One look-up in an index of the
  // lowered names, so that reading a form of N controls costs N log N, not N^2.
  FormControl* findControl(std::u16string_view name);
  const FormControl* findControl(std::u16string_view name) const;

  // Reads a document into form, which is first cleared. Its parts are applied one by one (name,
  // caption, client area, then each control and its entries in document order), so when an error
  // is raised, form holds exactly the parts before the bad one.
  static void parse(std::string_view document, FormFile& form);
  // As parse, from a file (a file name as the system's texts give it); a missing file raises 53,
  // anything but a regular file (a FIFO, a folder, a device, a socket) 75 at once, without
  // waiting for a writer. A symbolic link to a form file reads it.
  static void read(std::u16string_view fileName, FormFile& form);

  // The document, a control and an entry to a line; a form that would pass 1 MiB so is written
  // without spaces and line breaks (and without a control's empty "properties"), no longer than
  // any document that reads as the same form, so that whatever was read can be written back.
  // Object references in a property set other than none are written as none.
  // Raises 380 for what reading would refuse (a non-finite number, a font size not above 0, a
  // negative size, an empty control or entry name), so that every saved document reads back.
  std::string toJson() const;
  // Writes the document to a new file beside the file it replaces and renames it over that file
  // once it is whole on disk, so that a failed save leaves the previous file whole and no new
  // file behind. A symbolic link at fileName stays and the file it leads to is replaced; a file
  // this process may not write raises 70, anything but a regular file 75, a full disk 61 (see
  // FileReplacement). A failing system call raises its errno's error, the errno's text as cause.
  void write(std::u16string_view fileName) const;

 private:
  std::u16string name_;
  std::u16string caption_;
  TwipsRect clientArea_;
  std::vector<FormControl> controls_;
  std::map<std::u16string, std::size_t, std::less<>> indexByLoweredName_;  // into controls_
};

}  // namespace tessaview

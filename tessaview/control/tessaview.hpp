#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tessaview/automation/automation.hpp"
#include "tessaview/automation/container.hpp"
#include "tessaview/automation/variant.hpp"
#include "tessaview/control/listing_runner.hpp"
#include "tessaview/files/file_list_box.hpp"
#include "tessaview/listview/list_view.hpp"
#include "tessaview/tessaview_control_export.hpp"

namespace tessaview {

class PropertyBag;

// The file-list control: lists the files of Path that match Pattern in its list view, one row a
// file (name, extension, size, date, attribute flags), sorts by a clicked column header, passes
// the list's mouse and key events on to its host, and saves its properties with the form.
class TESSAVIEW_CONTROL_EXPORT Tessaview : public UserControl,
                                           public Dispatch,
                                           private ListViewEvents {
 public:
  explicit Tessaview(Container& site);
  ~Tessaview() override;
  Tessaview(const Tessaview&) = delete;
  Tessaview& operator=(const Tessaview&) = delete;

  // --- Properties delegated to ListView1, read from it on every access.
  int32_t BackColor() const;
  void setBackColor(int32_t New_BackColor);
  int32_t ForeColor() const;
  void setForeColor(int32_t New_ForeColor);
  bool Enabled() const;
  void setEnabled(bool New_Enabled);
  std::shared_ptr<tessaview::Font> Font() const;
  void setFont(std::shared_ptr<tessaview::Font> New_Font);
  int32_t BorderStyle() const;
  void setBorderStyle(int32_t New_BorderStyle);
  std::shared_ptr<tessaview::ColumnHeaders> ColumnHeaders() const;
  std::shared_ptr<tessaview::ListItems> ListItems() const;
  bool MultiSelect() const;
  void setMultiSelect(bool New_MultiSelect);
  ListItem SelectedItem() const;
  void setSelectedItem(const ListItem& New_SelectedItem);

  // --- Properties of the control itself.
  const std::u16string& FileName() const { return fileName_; }
  [[noreturn]] void setFileName(const std::u16string& New_FileName);
  const std::u16string& Pattern() const { return pattern_; }
  void setPattern(const std::u16string& New_Pattern);
  const std::u16string& Path() const { return path_; }
  void setPath(const std::u16string& New_Path);
  bool Selected() const { return selected_; }
  void setSelected(bool New_Selected);
  std::shared_ptr<tessaview::ListItems> Item() const { return item_; }
  [[noreturn]] void setItem(const std::shared_ptr<tessaview::ListItems>& New_Item);

  // --- Methods.
  // Rebuilds the list from Path and Pattern.
  void Refresh();
  // Everything after the last "." of FileName, "" when it has none; case kept.
  std::u16string GetExtension(const std::u16string& FileName) const;

  // --- Calls from the container.
  void UserControl_InitProperties() override;
  void UserControl_ReadProperties(PropertyBag& PropBag) override;
  void UserControl_WriteProperties(PropertyBag& PropBag) override;
  void UserControl_Resize() override;

  // --- Late binding.
  static const TypeInfo& classTypeInfo();
  const TypeInfo& typeInfo() const override { return classTypeInfo(); }
  Variant Invoke(int32_t memberId, InvokeKind kind, std::span<const Variant> arguments) override;

  // The constituent controls, for whatever draws the control (the list view widget) and tests.
  ListView& listView() { return ListView1; }
  const ListView& listView() const { return ListView1; }
  const FileListBox& fileListBox() const { return File1; }

  // Reports how far a listing has come (reading, looking up, adding rows), on the thread that
  // lists; see ListingProgress. The hook must not change this control.
  void setListingProgressHook(ListingProgressHook hook,
                              std::chrono::nanoseconds interval = kProgressInterval);
  // Look-ups on the listing's thread alone; the rows are the same as with the worker threads.
  void setSingleThreadedListing(bool singleThreaded) { File1.setSingleThreaded(singleThreaded); }
  // The threads that share a listing's look-ups, as FileListBox::setLookUpThreads takes them
  // (0, the default, lets the listing choose).
  void setListingThreads(std::size_t threads) { File1.setLookUpThreads(threads); }

  // --- Bringing the rows up to date in place, for a folder watch and a refresh on request:
  // rows inserted, removed and changed one by one (never a reset), each new row at the place
  // the current order gives it (the name order, a column's text sort, or the sizes or dates by
  // value after a click on those), so that unchanged rows, and views' indexes of them, stay.
  // A change of more rows at once than an eighth of the list (and more than 1024) lists the
  // folder again instead, as Refresh does. Errors as a listing's; a failed look-up is raised
  // after the other names are applied.
  //
  // Looks up again each name of Path given (its bytes, as the folder holds them).
  void updateNames(std::span<const std::string> nameBytes);
  // Lists Path again with Pattern and applies the differences.
  void refreshInPlace();
  // The folder listed is no more: its rows go. No error; Path stays.
  void folderGone();

  // Where a listing's work runs while the control waits for it (see ListingRunner); null, the
  // default, runs it on the calling thread. While a listing runs, an assignment of Path or
  // Pattern and Refresh raise 17 and change nothing.
  void setListingRunner(ListingRunner* runner) { runner_ = runner; }
  bool listingUnderWay() const { return listing_; }

  // A listing made apart from the control, for a host that lists without waiting: made on the
  // control's thread with its listing settings, run() on any thread (and stopped early through
  // `stop`, which makes it end with 18), then completed back on the control's thread. It
  // reports no progress while it reads; adding its rows does, as any listing's.
  class TESSAVIEW_CONTROL_EXPORT PreparedListing {
   public:
    void run() noexcept;
    std::atomic<bool> stop{false};
    const std::u16string& path() const { return path_; }
    const std::u16string& pattern() const { return pattern_; }

   private:
    friend class Tessaview;
    // The latest progress the work reported, waiting for the thread that waits for it.
    std::mutex progressMutex_;
    std::optional<ListingProgress> progress_;
    std::u16string path_;
    std::u16string pattern_;
    FileListBox files_;
    std::optional<FileListBox::Rows> rows_;
    bool ordered_ = true;  // the rows' name order is wanted
    std::vector<int32_t> order_;
    std::exception_ptr error_;
    std::chrono::steady_clock::time_point started_;
  };
  std::shared_ptr<PreparedListing> prepareListing(std::u16string path,
                                                  std::u16string pattern) const;
  // Stores the listing's Path and Pattern and builds its rows as an assignment does, telling
  // the site that `changed` changed (none when empty); a listing that failed or was stopped
  // raises its error with the rows as they were. Raises 17 while another listing runs.
  void completeListing(PreparedListing& listing, std::u16string_view changed);

  // Design size of a newly placed control and of its list view, in twips.
  static constexpr int kDesignWidthTwips = 4800;
  static constexpr int kDesignHeightTwips = 3600;
  static constexpr int kListViewDesignWidthTwips = 4095;
  static constexpr int kListViewDesignHeightTwips = 2895;

 private:
  void LoadFileList();
  // Raises 17 while a listing runs.
  void refuseDuringListing() const;
  // Runs the listing's work, through the runner where there is one.
  void runListingWork(PreparedListing& listing);
  // The rows of a listing that ended, or its error.
  void applyListing(PreparedListing& listing);
  // The row of one of File1's names, from the look-up File1 made of it. loweredExtension is
  // room for an extension that has letters to lower, reused from row to row.
  void AddFileItem(const FileListBox::Rows::Row& row, std::u16string& loweredExtension);
  static std::u16string_view extensionOf(std::u16string_view name);

  // ListView1's events.
  void ListView1_Click() override;
  void ListView1_DblClick() override;
  void ListView1_KeyDown(int16_t& KeyCode, int16_t& Shift) override;
  void ListView1_KeyPress(int16_t& KeyAscii) override;
  void ListView1_KeyUp(int16_t& KeyCode, int16_t& Shift) override;
  void ListView1_MouseDown(int16_t& Button, int16_t& Shift, float& x, float& y) override;
  void ListView1_MouseMove(int16_t& Button, int16_t& Shift, float& x, float& y) override;
  void ListView1_MouseUp(int16_t& Button, int16_t& Shift, float& x, float& y) override;
  void ListView1_ColumnClick(const std::shared_ptr<ColumnHeader>& ColumnHeader) override;
  void sortBySizeKeys();
  // How the rows stand ordered now, for putting a new row at its place.
  enum class RowOrder { Names, Text, Size, Date };
  RowOrder rowOrderNow() const;
  struct RowUpdate;
  void applyUpdates(std::vector<RowUpdate>& updates);
  // Whether a row with these texts goes before the row at position in the current order.
  bool goesBefore(std::span<const std::u16string_view, ListView::kTagColumn + 1> texts,
                  int32_t position) const;
  // The position (from 1) a row with these texts takes in the current order.
  int32_t sortedPlace(std::span<const std::u16string_view, ListView::kTagColumn + 1> texts) const;
  void sortByDateKeys();

  Container& site_;
  ListView ListView1;
  FileListBox File1;
  ListingProgressHook progress_;
  std::chrono::nanoseconds progressInterval_ = kProgressInterval;
  ListingRunner* runner_ = nullptr;
  bool listing_ = false;  // a listing's work is under way
  std::u16string path_;
  std::u16string fileName_;
  std::u16string pattern_;
  bool selected_ = false;
  std::shared_ptr<tessaview::ListItems> item_;
  // The column a click last sorted by value (size or date), -1 after a listing.
  int clickedValueColumn_ = -1;
};

}  // namespace tessaview

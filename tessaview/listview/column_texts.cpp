/*
 * Defines the special members where TextColumn's definition is included, since destroying the
 * unique_ptr's object needs the complete type.
 */
#include "tessaview/listview/column_texts.hpp"

#include "tessaview/listview/internal/text_column.hpp"

namespace tessaview {

ColumnTexts::ColumnTexts() = default;
ColumnTexts::~ColumnTexts() = default;
ColumnTexts::ColumnTexts(ColumnTexts&&) noexcept = default;
ColumnTexts& ColumnTexts::operator=(ColumnTexts&&) noexcept = default;

}  // namespace tessaview

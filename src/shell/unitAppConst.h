#pragma once
#include <QtGlobal>

// Tab kinds the tree, search, calendar and ribbon ask for.
enum TAvailableTabs : int {
  TAB_RECIPE_ID = 0,
  TAB_DOCUMENT_ID = 1,
  TAB_SEARCH_ID = 2,
  TAB_MENU_ID = 3,
  TAB_CALENDAR_ID = 4,
  TAB_MENUEVENT_ID = 5,
};

// Tag bases: a tab's tag range gives its document type; an existing item's
// tag is the base plus its id.
constexpr qint64 TAG_RECIPE = 900000000;
constexpr qint64 TAG_DOCUMENT = 910000000;
constexpr qint64 TAG_SEARCH = 940000000;
constexpr qint64 TAG_MENU = 950000000;
constexpr qint64 TAG_CALENDAR = 960000000;
constexpr qint64 TAG_MENUEVENT = 970000000;
constexpr qint64 TAG_OTHER = 980000000;
constexpr qint64 TAG_FIRST = 900000000; // values below are tab indexes

// A new item's tag: S + the kind's counter + this offset (S: the recipe
// table's AUTOINCREMENT counter), never the tag of an item with an id up to S + 5000.
constexpr qint64 NEW_TAG_RECIPE = 900005001;
constexpr qint64 NEW_TAG_DOCUMENT = 910006001;
constexpr qint64 NEW_TAG_SEARCH = 940007001;
constexpr qint64 NEW_TAG_MENU = 950008001;
constexpr qint64 NEW_TAG_MENUEVENT = 970008001;

// Document type of a tag: 0 below the tag space, the base of its range, or
// TAG_OTHER for the reserved and unknown ranges.
constexpr qint64 TabDocTypeOf(qint64 aTag) {
  if (aTag < TAG_FIRST)
    return 0;
  if (aTag >= TAG_RECIPE + 1 && aTag <= 909999999)
    return TAG_RECIPE;
  if (aTag >= TAG_DOCUMENT && aTag <= 919999999)
    return TAG_DOCUMENT;
  if (aTag >= TAG_SEARCH && aTag <= 949999999)
    return TAG_SEARCH;
  if (aTag >= TAG_MENU && aTag <= 959999999)
    return TAG_MENU;
  if (aTag >= TAG_CALENDAR && aTag <= 969999999)
    return TAG_CALENDAR;
  if (aTag >= TAG_MENUEVENT && aTag <= 979999999)
    return TAG_MENUEVENT;
  return TAG_OTHER;
}

// Image numbers of the small image list used by tabs and the tree.
constexpr int IMG_CATEGORY = 0;
constexpr int IMG_DOCUMENT = 1;
constexpr int IMG_RECIPE = 2;
constexpr int IMG_SEARCH = 34;
constexpr int IMG_MEAL = 36;
constexpr int IMG_CALENDAR = 37;

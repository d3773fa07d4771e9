/*
 * Implements the in-memory model of recipe, ingredient and meal objects: change-marking setters,
 * deep copies, scaling and the meal's consolidated ingredient list. Each setter compares before
 * writing, so only a real change marks the object, and a TRecipe mark goes through SetNeedToSave,
 * which posts one message per flag change to MsgReceiver. Every scaling path forms and checks its
 * factor against all quantities before writing anything, so a thrown ERecipeError leaves the
 * recipe as it was. The meal merges its members' lines by ingredient id, measure type code and a
 * group that keeps unscaled members apart, then orders the entries by sorting small keys and
 * builds the output list from them.
 */
#include "model/classRecipe.h"
#include "model/classRecipeUtils.h"
#include "model/messageBus.h"
#include "model/unitStrUtils.h"
#include "model/unitVLKMessages.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlk {

namespace {

// List setters compare the whole text, as the stored value is that text.
bool SameText(const QStringList &a, const QStringList &b) {
  // Both lists are joined with newlines before comparing, so {"a","b"} and {"a\nb"} both give
  // "a\nb" and count as the same value.
  return a.join(QLatin1Char('\n')) == b.join(QLatin1Char('\n'));
}

} // namespace

// ---------------------------------------------------------------------------
TIngredient::TIngredient() { Clear(); }

TIngredient::~TIngredient() { Clear(); }

// Resets the change mark directly: an ingredient has no receiver, so nothing is told. The measure
// type returns to the volume type rather than to empty.
void TIngredient::Clear() {
  fIngr_Desc.clear();
  fIngr_ID = 0;
  Ingr_Issue.clear();
  Ingr_Msr = 0.0;
  Ingr_MsrType = MSR_TYPE_VOLUME;
  fIngr_Name.clear();
  fIngr_Notes.clear();
  fIngr_Position = 0;
  Ingr_Process.clear();
  Ingr_WT = 0.0;
  Ingr_IsLiquid = false;
  fNeedToSave = false;
}

// The self-assignment guard returns before any field is touched. The change mark is copied too, so
// a copy of an edited line still counts as unsaved.
void TIngredient::Assign(const TIngredient &aSource) {
  if (&aSource == this)
    return;
  fIngr_Desc = aSource.fIngr_Desc;
  fIngr_ID = aSource.fIngr_ID;
  Ingr_Issue = aSource.Ingr_Issue;
  Ingr_Msr = aSource.Ingr_Msr;
  Ingr_MsrType = aSource.Ingr_MsrType;
  fIngr_Name = aSource.fIngr_Name;
  fIngr_Notes = aSource.fIngr_Notes;
  fIngr_Position = aSource.fIngr_Position;
  Ingr_Process = aSource.Ingr_Process;
  Ingr_WT = aSource.Ingr_WT;
  Ingr_IsLiquid = aSource.Ingr_IsLiquid;
  fNeedToSave = aSource.fNeedToSave;
}

// Each marked setter compares first, so setting the value already held leaves NeedToSave as it
// was.
void TIngredient::SetIngr_Desc(const QString &aValue) {
  if (aValue != fIngr_Desc) {
    fIngr_Desc = aValue;
    fNeedToSave = true;
  }
}

void TIngredient::SetIngr_ID(qint64 aValue) {
  if (aValue != fIngr_ID) {
    fIngr_ID = aValue;
    fNeedToSave = true;
  }
}

void TIngredient::SetIngr_Name(const QString &aValue) {
  if (aValue != fIngr_Name) {
    fIngr_Name = aValue;
    fNeedToSave = true;
  }
}

// Notes compare by their joined text (SameText), not element by element.
void TIngredient::SetIngr_Notes(const QStringList &aValue) {
  if (!SameText(aValue, fIngr_Notes)) {
    fIngr_Notes = aValue;
    fNeedToSave = true;
  }
}

void TIngredient::SetIngr_Position(int aValue) {
  if (aValue != fIngr_Position) {
    fIngr_Position = aValue;
    fNeedToSave = true;
  }
}

// ---------------------------------------------------------------------------
void TIngrList::Assign(const TIngrList &aSource) {
  // The guard matters here: without it, Clear would free this list's lines, which are also the
  // source's, before they could be copied.
  if (&aSource == this)
    return;
  Clear();
  for (const TIngredient *src : aSource) {
    // Each source line gets a fresh object, and Add hands it to this list, so the two lists never
    // share lines.
    auto *line = new TIngredient;
    line->Assign(*src);
    Add(line);
  }
}

// Only finiteness is checked here; the sign of the factor is checked by the TRecipe callers. For
// example, factor 1e300 on a line of 1e10 gallons gives infinity, so the result is false. An empty
// list with a finite factor is true.
bool TIngrList::CanAdjust(double aFactor) const {
  if (!std::isfinite(aFactor))
    return false;
  for (const TIngredient *line : *this)
    if (!std::isfinite(aFactor * line->Ingr_Msr) || !std::isfinite(aFactor * line->Ingr_WT))
      return false;
  return true;
}

// The whole list is checked before any line is written, so a throw leaves every line as it was.
// The quantities are plain fields, so the lines get no change mark.
void TIngrList::Adjust(double aFactor) {
  if (!CanAdjust(aFactor))
    throw ERecipeError(QStringLiteral("The ingredient quantities cannot be scaled by this factor."));
  for (TIngredient *line : *this) {
    line->Ingr_Msr = aFactor * line->Ingr_Msr;
    line->Ingr_WT = aFactor * line->Ingr_WT;
  }
}

// ---------------------------------------------------------------------------
TRecipe::TRecipe(QObject *aOwner) : QObject(aOwner) {
  // The qualified call runs the base reset; inside a constructor a derived override would not run
  // in any case.
  TRecipe::Clear();
  // Set here because Clear leaves UseMetric and ShowFormatted as they are.
  UseMetric = false;
  ShowFormatted = false;
}

TRecipe::~TRecipe() { TRecipe::Clear(); }

// The flag is cleared through SetNeedToSave last, so a receiver hears WM_RECIPE_SAVED only when
// the recipe was marked. fTemplate is emptied, but fTemplateFileName is left alone.
void TRecipe::Clear() {
  fRecipeID = 0;
  fCategoryID = 0;
  fCategoryName.clear();
  fRecipeType = rtRecipe;
  fTitle.clear();
  fDesc.clear();
  fYield = 0.0;
  fPortionAmt = 0.0;
  fPortionIsLiquid = false;
  fPortionType.clear();
  fCalories = fCalcium = fCarbs = fCholesterol = fFat = fProtein = fSodium = 0.0;
  fMethod.clear();
  fNotes.clear();
  fIngredients.Clear();
  fPrepareForDate = QDateTime();
  fPrepTime = QDateTime();
  fMealType.clear();
  fServingPeriod.clear();
  fUnitOverride.clear();
  fSpecialInstr.clear();
  fTemplate.clear();
  StaffID = 0;
  NotScaled = false;
  SetNeedToSave(false);
}

// Fields are written directly, not through the marking setters, so no messages go out during the
// copy. MsgReceiver is copied before the final SetNeedToSave, so any message about the flag goes
// to the new receiver. The message is sent only if the flag actually changes.
void TRecipe::Assign(const TRecipe &aSource) {
  if (&aSource == this)
    return;
  fRecipeID = aSource.fRecipeID;
  fCategoryID = aSource.fCategoryID;
  fCategoryName = aSource.fCategoryName;
  fRecipeType = aSource.fRecipeType;
  fTitle = aSource.fTitle;
  fDesc = aSource.fDesc;
  fYield = aSource.fYield;
  fPortionAmt = aSource.fPortionAmt;
  fPortionIsLiquid = aSource.fPortionIsLiquid;
  fPortionType = aSource.fPortionType;
  fCalories = aSource.fCalories;
  fCalcium = aSource.fCalcium;
  fCarbs = aSource.fCarbs;
  fCholesterol = aSource.fCholesterol;
  fFat = aSource.fFat;
  fProtein = aSource.fProtein;
  fSodium = aSource.fSodium;
  fMethod = aSource.fMethod;
  fNotes = aSource.fNotes;
  fIngredients.Assign(aSource.fIngredients);
  fPrepareForDate = aSource.fPrepareForDate;
  fPrepTime = aSource.fPrepTime;
  fMealType = aSource.fMealType;
  fServingPeriod = aSource.fServingPeriod;
  fUnitOverride = aSource.fUnitOverride;
  fSpecialInstr = aSource.fSpecialInstr;
  fTemplate = aSource.fTemplate;
  StaffID = aSource.StaffID;
  NotScaled = aSource.NotScaled;
  UseMetric = aSource.UseMetric;
  ShowFormatted = aSource.ShowFormatted;
  MsgReceiver = aSource.MsgReceiver;
  SetNeedToSave(aSource.fNeedToSave);
}

// The early test compares ids, texts, nutrition, dates, staff and line count. Returning on a count
// difference keeps the loop below in range for both lists.
bool TRecipe::SameButScaled(const TRecipe &aOther) const {
  const TRecipe &o = aOther;
  if (fRecipeID != o.fRecipeID || fCategoryID != o.fCategoryID || fRecipeType != o.fRecipeType ||
      fTitle != o.fTitle || fDesc != o.fDesc || fPortionIsLiquid != o.fPortionIsLiquid ||
      fPortionType != o.fPortionType || fCalories != o.fCalories || fCalcium != o.fCalcium ||
      fCarbs != o.fCarbs || fCholesterol != o.fCholesterol || fFat != o.fFat || fProtein != o.fProtein ||
      fSodium != o.fSodium || fMethod != o.fMethod || fNotes != o.fNotes || fPrepareForDate != o.fPrepareForDate ||
      fPrepTime != o.fPrepTime || fMealType != o.fMealType || fServingPeriod != o.fServingPeriod ||
      fUnitOverride != o.fUnitOverride || fSpecialInstr != o.fSpecialInstr || StaffID != o.StaffID ||
      fIngredients.Count() != o.fIngredients.Count())
    return false;
  // Lines are compared by position, so the same lines in a different order make the recipes
  // differ. Msr and WT are skipped, since scaling changes them.
  for (int i = 0; i < fIngredients.Count(); ++i) {
    const TIngredient &a = *fIngredients[i];
    const TIngredient &b = *o.fIngredients[i];
    if (a.Ingr_ID() != b.Ingr_ID() || a.Ingr_Name() != b.Ingr_Name() || a.Ingr_Desc() != b.Ingr_Desc() ||
        a.Ingr_Notes() != b.Ingr_Notes() || a.Ingr_Position() != b.Ingr_Position() || a.Ingr_Issue != b.Ingr_Issue ||
        a.Ingr_MsrType != b.Ingr_MsrType || a.Ingr_Process != b.Ingr_Process || a.Ingr_IsLiquid != b.Ingr_IsLiquid)
      return false;
  }
  return true;
}

// Returns on an unchanged value, so each real change posts exactly one message.
void TRecipe::SetNeedToSave(bool aValue) {
  if (aValue == fNeedToSave)
    return;
  fNeedToSave = aValue;
  // A QPointer turns null once its receiver is destroyed, so a closed window simply gets no
  // message.
  if (!MsgReceiver)
    return;
  try {
    PostVLKMessage(MsgReceiver.data(), aValue ? WM_RECIPE_NEED_TO_SAVE : WM_RECIPE_SAVED, 0, 0);
  } catch (...) {
    // Telling a window is a courtesy; the flag itself is what counts.
  }
}

QString TRecipe::PortionText() const {
  return FormatQuantity(fPortionType, UseMetric, fPortionIsLiquid, fPortionAmt);
}

// Uses !(a == b), so only operator== is needed. A NaN double never equals the stored value, so
// setting NaN marks the recipe every time.
#define TOLV_SETTER(Name, Type, Field)                                                                   \
  void TRecipe::Set##Name(Type aValue) {                                                                 \
    if (!(aValue == Field)) {                                                                            \
      Field = aValue;                                                                                    \
      MarkChanged();                                                                                     \
    }                                                                                                    \
  }

TOLV_SETTER(RecipeID, qint64, fRecipeID)
TOLV_SETTER(CategoryID, qint64, fCategoryID)
TOLV_SETTER(CategoryName, const QString &, fCategoryName)
TOLV_SETTER(Title, const QString &, fTitle)
TOLV_SETTER(Desc, const QString &, fDesc)
TOLV_SETTER(Yield, double, fYield)
TOLV_SETTER(PortionAmt, double, fPortionAmt)
TOLV_SETTER(PortionIsLiquid, bool, fPortionIsLiquid)
TOLV_SETTER(PortionType, const QString &, fPortionType)
TOLV_SETTER(Calories, double, fCalories)
TOLV_SETTER(Calcium, double, fCalcium)
TOLV_SETTER(Carbs, double, fCarbs)
TOLV_SETTER(Cholesterol, double, fCholesterol)
TOLV_SETTER(Fat, double, fFat)
TOLV_SETTER(Protein, double, fProtein)
TOLV_SETTER(Sodium, double, fSodium)
// Dates without a zone: kept by their wall-clock fields.
void TRecipe::SetPrepareForDate(const QDateTime &aValue) {
  // The value is converted first and the converted form is compared, so the stored field only ever
  // holds converted values.
  const QDateTime v = ToPlainDateTime(aValue);
  if (!(v == fPrepareForDate)) {
    fPrepareForDate = v;
    MarkChanged();
  }
}

void TRecipe::SetPrepTime(const QDateTime &aValue) {
  const QDateTime v = ToPlainDateTime(aValue);
  if (!(v == fPrepTime)) {
    fPrepTime = v;
    MarkChanged();
  }
}
TOLV_SETTER(MealType, const QString &, fMealType)
TOLV_SETTER(ServingPeriod, const QString &, fServingPeriod)
TOLV_SETTER(UnitOverride, const QString &, fUnitOverride)
TOLV_SETTER(SpecialInstr, const QString &, fSpecialInstr)

#undef TOLV_SETTER

void TRecipe::SetMethod(const QStringList &aValue) {
  if (!SameText(aValue, fMethod)) {
    fMethod = aValue;
    MarkChanged();
  }
}

void TRecipe::SetNotes(const QStringList &aValue) {
  if (!SameText(aValue, fNotes)) {
    fNotes = aValue;
    MarkChanged();
  }
}

// The test !(aFactor > 0.0) also rejects NaN.
void TRecipe::AdjustRecipe(double aFactor) {
  // A factor of 0 or less would wipe every quantity for good.
  if (!(aFactor > 0.0))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled by a factor of 0 or less."));
  // The new yield is formed and checked before any write. For example, yield 10 with factor 2.5
  // gives 25, and every line is multiplied by 2.5.
  const double newYield = fYield * aFactor;
  if (!std::isfinite(newYield) || !fIngredients.CanAdjust(aFactor))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled by this factor."));
  // SetYield marks the recipe only when the yield changes (factor 1 marks nothing). The line
  // quantities are changed without marks.
  SetYield(newYield);
  fIngredients.Adjust(aFactor);
}

// The checks run in this order: not finite, then 0 or less, then the recipe's own yield. So
// infinity and NaN are reported as "not a number" before the sign test.
void TRecipe::CheckScalableTo(double aNewYield) const {
  if (!std::isfinite(aNewYield))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled: the yield is not a number."));
  if (!(aNewYield > 0.0))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled to a yield of 0 or less."));
  // Quantities of a recipe without a yield are stated for no known number of
  // portions: scaling them from 0 (or from one portion) would be a guess.
  if (!(fYield > 0.0))
    throw ERecipeError(QStringLiteral("Set the recipe's yield before scaling it."));
}

// For example, yield 8 scaled to 20 gives f = 2.5, so a 2 lb line becomes 5 lb. CheckScalableTo
// has already made sure fYield > 0, so the division is safe.
void TRecipe::AdjustYield(double aNewYield) {
  CheckScalableTo(aNewYield);
  const double f = aNewYield / fYield;
  if (!fIngredients.CanAdjust(f))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled to this yield."));
  SetYield(aNewYield);
  fIngredients.Adjust(f);
}

void TRecipe::AdjustRecipe(double aNewYield, double aNewPortion) {
  // Checked before CheckScalableTo, so a bad portion is reported even when the yield is also bad.
  if (!std::isfinite(aNewPortion))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled: the portion is not a number."));
  CheckScalableTo(aNewYield);
  // A portion of 0 or less means "keep the portion", and only the yield is scaled.
  if (!(aNewPortion > 0.0)) {
    AdjustYield(aNewYield);
    return;
  }
  // The factor is formed before anything changes, so a failure leaves the
  // recipe as it was.
  if (!(fPortionAmt > 0.0))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled to a new portion: its portion amount is 0."));
  // For example, portion 4 to 6 and yield 10 to 20 give f = 1.5 × 2 = 3, so a 2 lb line becomes 6
  // lb.
  const double f = (aNewPortion / fPortionAmt) * (aNewYield / fYield);
  if (!fIngredients.CanAdjust(f))
    throw ERecipeError(QStringLiteral("The recipe cannot be scaled to this yield and portion."));
  // Writes happen only after CanAdjust has passed: portion, then yield, then lines.
  SetPortionAmt(aNewPortion);
  SetYield(aNewYield);
  fIngredients.Adjust(f);
}

// ---------------------------------------------------------------------------
TTolvaneRecipe::TTolvaneRecipe(QObject *aOwner) : TRecipe(aOwner) {}

TTolvaneRecipe::~TTolvaneRecipe() = default;

void TTolvaneRecipe::Clear() {
  TRecipe::Clear();
  fTolv_ID.clear();
}

// When the source is a plain TRecipe, this object keeps its own catalogue number. The number is
// copied without a change mark.
void TTolvaneRecipe::Assign(const TRecipe &aSource) {
  if (&aSource == this)
    return;
  // The catalogue number goes first so that the flag, set last by the base,
  // stays the source's.
  if (const auto *src = dynamic_cast<const TTolvaneRecipe *>(&aSource))
    fTolv_ID = src->fTolv_ID;
  TRecipe::Assign(aSource);
}

// An aOther that is not a TTolvaneRecipe always gives false, even when all the base fields match.
bool TTolvaneRecipe::SameButScaled(const TRecipe &aOther) const {
  const auto *o = dynamic_cast<const TTolvaneRecipe *>(&aOther);
  return o && fTolv_ID == o->fTolv_ID && TRecipe::SameButScaled(aOther);
}

// Marks through MarkChanged, so a receiver is told as for any other TRecipe property.
void TTolvaneRecipe::SetTolv_ID(const QString &aValue) {
  if (aValue != fTolv_ID) {
    fTolv_ID = aValue;
    MarkChanged();
  }
}

// ---------------------------------------------------------------------------
void TTolvaneRecipeList::Assign(const TTolvaneRecipeList &aSource) {
  if (&aSource == this)
    return;
  Clear();
  for (const TTolvaneRecipe *src : aSource) {
    // Each copy is created without an owner and belongs to this list alone. Assign also copies
    // MsgReceiver, so a copy reports to the source's receiver.
    auto *r = new TTolvaneRecipe;
    r->Assign(*src);
    Add(r);
  }
}

// Ids of 0 or less belong to unsaved recipes (IsNew) and never match. The scan is linear, and with
// duplicates the first match wins.
int TTolvaneRecipeList::IndexByID(qint64 aID) const {
  if (aID <= 0)
    return -1;
  for (int i = 0; i < Count(); ++i)
    if (fItems[std::size_t(i)]->RecipeID() == aID)
      return i;
  return -1;
}

// ---------------------------------------------------------------------------
TTolvaneRecipeMenu::TTolvaneRecipeMenu(QObject *aOwner) : QObject(aOwner) { Clear(); }

TTolvaneRecipeMenu::~TTolvaneRecipeMenu() { Clear(); }

// NeedToSave is a plain field here, so clearing it posts nothing. The templates and their file
// names stay for the next meal.
void TTolvaneRecipeMenu::Clear() {
  CategoryID = 0;
  EventID = 0;
  MenuID = 0;
  Yield = 0;
  CategoryName.clear();
  Desc.clear();
  Title.clear();
  ServingPeriod.clear();
  ServingUnitName.clear();
  UseMetric = false;
  MealTypeBreakfast = MealTypeLunch = MealTypeDinner = MealTypeBrunch = false;
  MealTypeSupper = MealTypeShortOrder = MealTypeNight = MealTypeBoxLunch = false;
  PrepareForDate = QDateTime();
  RecordType = rtMeal;
  fRecipes.Clear();
  Notes.clear();
  NeedToSave = false;
}

// The page templates are copied, but their file names are not.
void TTolvaneRecipeMenu::Assign(const TTolvaneRecipeMenu &aSource) {
  if (&aSource == this)
    return;
  MenuID = aSource.MenuID;
  CategoryID = aSource.CategoryID;
  CategoryName = aSource.CategoryName;
  Title = aSource.Title;
  Desc = aSource.Desc;
  Yield = aSource.Yield;
  Notes = aSource.Notes;
  PrepareForDate = aSource.PrepareForDate;
  ServingPeriod = aSource.ServingPeriod;
  ServingUnitName = aSource.ServingUnitName;
  RecordType = aSource.RecordType;
  EventID = aSource.EventID;
  MealTypeBreakfast = aSource.MealTypeBreakfast;
  MealTypeLunch = aSource.MealTypeLunch;
  MealTypeDinner = aSource.MealTypeDinner;
  MealTypeBrunch = aSource.MealTypeBrunch;
  MealTypeSupper = aSource.MealTypeSupper;
  MealTypeShortOrder = aSource.MealTypeShortOrder;
  MealTypeNight = aSource.MealTypeNight;
  MealTypeBoxLunch = aSource.MealTypeBoxLunch;
  fRecipes.Assign(aSource.fRecipes);
  UseMetric = aSource.UseMetric;
  fInfoTemplate = aSource.fInfoTemplate;
  fIngrTemplate = aSource.fIngrTemplate;
  MsgReceiver = aSource.MsgReceiver;
  NeedToSave = aSource.NeedToSave;
}

// Changing a template sets no change mark on the meal.
void TTolvaneRecipeMenu::SetInfoTemplate(const QStringList &aValue) {
  if (!SameText(aValue, fInfoTemplate))
    fInfoTemplate = aValue;
}

void TTolvaneRecipeMenu::SetIngrTemplate(const QStringList &aValue) {
  if (!SameText(aValue, fIngrTemplate))
    fIngrTemplate = aValue;
}

// The flag order here must match the MEALTYPE_* positions that StrToMealType reads, or a round
// trip would swap the types. For example, with only flags[1] and flags[6] set, the result is
// "NYNNNNYN".
QString TTolvaneRecipeMenu::MealTypeToStr() const {
  const bool flags[MEALTYPE_COUNT] = {MealTypeBreakfast, MealTypeLunch,      MealTypeDinner, MealTypeBrunch,
                                      MealTypeSupper,    MealTypeShortOrder, MealTypeNight,  MealTypeBoxLunch};
  QString s(MEALTYPE_COUNT, QLatin1Char('N'));
  for (int i = 0; i < MEALTYPE_COUNT; ++i)
    if (flags[i])
      s[i] = QLatin1Char('Y');
  return s;
}

void TTolvaneRecipeMenu::StrToMealType(const QString &aText) {
  // The text is trimmed and upper-cased, so "y" counts as "Y". Any other character, or a position
  // past the end of a short text, reads as false.
  const QString s = aText.trimmed().toUpper();
  const auto at = [&s](int i) { return i < s.size() && s.at(i) == QLatin1Char('Y'); };
  MealTypeBreakfast = at(MEALTYPE_BREAKFAST);
  MealTypeLunch = at(MEALTYPE_LUNCH);
  MealTypeDinner = at(MEALTYPE_DINNER);
  MealTypeBrunch = at(MEALTYPE_BRUNCH);
  MealTypeSupper = at(MEALTYPE_SUPPER);
  MealTypeShortOrder = at(MEALTYPE_SHORTORDER);
  MealTypeNight = at(MEALTYPE_NIGHT);
  MealTypeBoxLunch = at(MEALTYPE_BOXLUNCH);
}

namespace {

// NaN never reaches the stored quantities; ordering it first keeps the
// comparison a strict weak order regardless.
bool LessNumber(double a, double b) {
  // For example, NaN < 1 is true, 1 < NaN is false, and NaN < NaN is false, so all NaNs are equal
  // and come first.
  if (std::isnan(a))
    return !std::isnan(b);
  if (std::isnan(b))
    return false;
  return a < b;
}

// What a consolidated entry is sorted by, and where the entry is.
struct TSortKey {
  // Name points at a string owned by the entry's first line or by the record being sorted. That
  // string must stay in place until the sort is done.
  qint64 ID;
  const QString *Name;
  double Wt;
  double Msr;
  // Position of the entry in the sums or records the keys were built from, used to fetch it after
  // sorting.
  qsizetype Index;
};

// The entries' order: a stable ascending sort gives the same order as
// exchanging only strictly greater neighbours; descending is that order
// reversed. Sorting these small keys moves no strings.
void SortKeys(std::vector<TSortKey> &aKeys, TIngrSortBy aSortBy, bool aDescending) {
  // Sorts stably, then reverses for descending, so equal keys reverse as well. For example,
  // weights A=2, B=1, C=2 give B, A, C ascending and C, A, B descending.
  const auto sortBy = [&aKeys, aDescending](auto aLess) {
    std::stable_sort(aKeys.begin(), aKeys.end(), aLess);
    if (aDescending)
      std::reverse(aKeys.begin(), aKeys.end());
  };
  switch (aSortBy) {
  case INGR_SORT_ID:
    return sortBy([](const TSortKey &a, const TSortKey &b) { return a.ID < b.ID; });
  case INGR_SORT_NAME:
    return sortBy([](const TSortKey &a, const TSortKey &b) {
      return QString::compare(*a.Name, *b.Name, Qt::CaseSensitive) < 0;
    });
  case INGR_SORT_WT:
    return sortBy([](const TSortKey &a, const TSortKey &b) { return LessNumber(a.Wt, b.Wt); });
  case INGR_SORT_MSR:
    return sortBy([](const TSortKey &a, const TSortKey &b) { return LessNumber(a.Msr, b.Msr); });
  }
  // An unknown key leaves the order of first appearance (reversed when descending).
  sortBy([](const TSortKey &, const TSortKey &) { return false; });
}

// Measure types as small codes. A meal uses a handful of them, so a short
// list beats hashing every line's text; a long one gets a hash.
class TMsrTypeCodes {
public:
  // Once the hash exists, all lookups go through it; before that, the short list is scanned.
  int Code(const QString &aType) {
    if (!fIndex.isEmpty()) {
      const auto it = fIndex.constFind(aType);
      return it != fIndex.constEnd() ? *it : Add(aType);
    }
    for (qsizetype i = 0; i < fTypes.size(); ++i)
      if (fTypes[i] == aType)
        return int(i);
    return Add(aType);
  }

private:
  // The 17th distinct type makes Add build the hash.
  static constexpr qsizetype kListed = 16;
  int Add(const QString &aType) {
    fTypes.append(aType);
    const int code = int(fTypes.size() - 1);
    // The first time the hash is needed, every listed type goes into it, including the new one.
    // After that, each later type is added alone.
    if (fTypes.size() > kListed) {
      if (fIndex.isEmpty())
        for (qsizetype i = 0; i < fTypes.size(); ++i)
          fIndex.insert(fTypes[i], int(i));
      else
        fIndex.insert(aType, code);
    }
    return code;
  }
  // Codes are positions in this array, so the same text always gets the same code within one
  // FetchIngrList call.
  QVarLengthArray<QString, kListed> fTypes;
  QHash<QString, int> fIndex;
};

// A consolidated entry while the lines are summed: name and type stay with
// the first line until the list is built.
struct TIngrSum {
  // Points at the first line seen for this key, in the meal's recipes. Its id, name and measure
  // type stand for the whole entry.
  const TIngredient *First;
  double Wt;
  double Msr;
  const TTolvaneRecipe *NotScaledIn; // lines of a member not scaled to the meal stay apart
};

} // namespace

// Counts all lines first, so the hash and the sums are reserved once and never grow.
int TTolvaneRecipeMenu::FetchIngrList(TIngrRecArray &aList, TIngrSortBy aSortBy, bool aDescending) const {
  aList.clear();
  qsizetype lines = 0;
  for (const TTolvaneRecipe *recipe : fRecipes)
    lines += recipe->Ingredients().Count();

  // Lines merge per ingredient and measure type: gallons never add to counts.
  // A member not scaled to the meal keeps its lines apart: its amounts are
  // for no known number of portions and must not hide in a sum.
  TMsrTypeCodes types;
  // The key is ((ingredient id, measure type code), group). Scaled members use group -1 and merge
  // across the meal. For example, flour as 0.5 and 0.25 gallons in two scaled members gives one
  // 0.75 entry, while an unscaled member's flour gets its own entry.
  QHash<std::pair<std::pair<qint64, int>, int>, qsizetype> index;
  index.reserve(lines);
  std::vector<TIngrSum> sums;
  sums.reserve(std::size_t(lines));
  for (int member = 0; member < fRecipes.Count(); ++member) {
    const TTolvaneRecipe *recipe = fRecipes[member];
    const int group = recipe->NotScaled ? member : -1;
    for (const TIngredient *line : recipe->Ingredients()) {
      // entry number + 1; 0 for a new key
      qsizetype &slot = index[{{line->Ingr_ID(), types.Code(line->Ingr_MsrType)}, group}];
      if (slot == 0) {
        // The new entry starts at zero and is then summed like every other line, the first one
        // included.
        sums.push_back({line, 0.0, 0.0, recipe->NotScaled ? recipe : nullptr});
        slot = qsizetype(sums.size());
      }
      TIngrSum &sum = sums[std::size_t(slot - 1)];
      sum.Wt += line->Ingr_WT;
      sum.Msr += line->Ingr_Msr;
    }
  }

  std::vector<TSortKey> keys;
  keys.reserve(sums.size());
  for (std::size_t i = 0; i < sums.size(); ++i)
    keys.push_back({sums[i].First->Ingr_ID(), &sums[i].First->Ingr_Name(), sums[i].Wt, sums[i].Msr, qsizetype(i)});
  SortKeys(keys, aSortBy, aDescending);

  aList.reserve(qsizetype(keys.size()));
  for (const TSortKey &k : keys) {
    const TIngrSum &sum = sums[std::size_t(k.Index)];
    // Each record starts default-built, so IngrIsLiquid stays false and NotScaledIn stays empty
    // for summed entries.
    TIngrRec &rec = aList.emplace_back();
    rec.IngrID = sum.First->Ingr_ID();
    rec.IngrName = sum.First->Ingr_Name();
    rec.IngrMsrType = sum.First->Ingr_MsrType;
    rec.IngrWt = sum.Wt;
    rec.IngrMsr = sum.Msr;
    if (sum.NotScaledIn)
      rec.NotScaledIn = sum.NotScaledIn->Title();
  }
  // Returns the count of merged entries, not the count of lines.
  return int(aList.size());
}

void TTolvaneRecipeMenu::SortIngrList(TIngrRecArray &aList, TIngrSortBy aSortBy, bool aDescending) {
  std::vector<TSortKey> keys;
  keys.reserve(std::size_t(aList.size()));
  for (qsizetype i = 0; i < aList.size(); ++i) {
    // The records are read through a const reference, so taking the name pointers does not make a
    // shared QList copy its data.
    const TIngrRec &r = std::as_const(aList)[i];
    keys.push_back({r.IngrID, &r.IngrName, r.IngrWt, r.IngrMsr, i});
  }
  SortKeys(keys, aSortBy, aDescending);
  TIngrRecArray sorted;
  sorted.reserve(aList.size());
  for (const TSortKey &k : keys)
    sorted.append(std::move(aList[k.Index]));
  // aList is replaced whole, with records in key order. Every record is moved, so none is lost or
  // duplicated.
  aList = std::move(sorted);
}

} // namespace vlk

#pragma once
// In-memory recipe, ingredient and meal objects. Quantities: weights in
// pounds, measures in US gallons when the type is "MSR", otherwise a count of
// the unit the type names (see classRecipeUtils.h).

#include "model/classRecipeConst.h"
#include "model/unitUtilities.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vlk {

// ---------------------------------------------------------------------------
// One ingredient line of a recipe.
class TIngredient {
public:
  TIngredient();
  ~TIngredient();
  TIngredient(const TIngredient &) = delete;
  TIngredient &operator=(const TIngredient &) = delete;

  // Ingr_MsrType "MSR"; other texts empty; numbers 0; flags false.
  void Clear();
  // Copies every property including NeedToSave; notes line by line.
  void Assign(const TIngredient &aSource);

  // Properties with a change mark: the setter sets NeedToSave when the value differs.
  const QString &Ingr_Desc() const { return fIngr_Desc; }
  void SetIngr_Desc(const QString &aValue);
  qint64 Ingr_ID() const { return fIngr_ID; }
  void SetIngr_ID(qint64 aValue);
  const QString &Ingr_Name() const { return fIngr_Name; }
  void SetIngr_Name(const QString &aValue);
  const QStringList &Ingr_Notes() const { return fIngr_Notes; }
  void SetIngr_Notes(const QStringList &aValue);
  int Ingr_Position() const { return fIngr_Position; }
  void SetIngr_Position(int aValue);

  bool NeedToSave() const { return fNeedToSave; }
  void SetNeedToSave(bool aValue) { fNeedToSave = aValue; }

  // Plain fields: writing them never changes NeedToSave.
  QString Ingr_Issue;
  double Ingr_Msr = 0.0;        // gallons for "MSR", else a count of Ingr_MsrType
  QString Ingr_MsrType;         // "MSR" after Clear
  QString Ingr_Process;
  double Ingr_WT = 0.0;         // pounds
  bool Ingr_IsLiquid = false;   // selects fluid gallons in metric display

private:
  QString fIngr_Desc;
  qint64 fIngr_ID = 0;
  QString fIngr_Name;
  QStringList fIngr_Notes;
  int fIngr_Position = 0;
  bool fNeedToSave = false;
};

// ---------------------------------------------------------------------------
// An owning list. Add/Insert take ownership; Delete/Remove/Clear free.
// Index errors raise EListError "Index (%d) outside range 0..%d".
template <class T>
class TOwningList {
public:
  TOwningList() = default;
  TOwningList(const TOwningList &) = delete;
  TOwningList &operator=(const TOwningList &) = delete;
  virtual ~TOwningList() = default;

  int Count() const { return int(fItems.size()); }
  bool IsEmpty() const { return fItems.empty(); }

  // Takes ownership; returns the new index. A null or already listed object
  // raises EListError and stays with the caller.
  int Add(T *aItem);
  // 0 <= aIndex <= Count; on error the caller keeps ownership.
  void Insert(int aIndex, T *aItem);
  int IndexOf(const T *aItem) const;
  T *Items(int aIndex) const;
  T *GetItems(int aIndex) const { return Items(aIndex); }
  T *operator[](int aIndex) const { return Items(aIndex); }
  void Delete(int aIndex);
  void Remove(T *aItem);
  void Clear() { fItems.clear(); }

  // Range-for over the objects (T *).
  class const_iterator {
  public:
    explicit const_iterator(typename std::vector<std::unique_ptr<T>>::const_iterator aIt) : fIt(aIt) {}
    T *operator*() const { return fIt->get(); }
    const_iterator &operator++() { ++fIt; return *this; }
    bool operator!=(const const_iterator &o) const { return fIt != o.fIt; }
    bool operator==(const const_iterator &o) const { return fIt == o.fIt; }
  private:
    typename std::vector<std::unique_ptr<T>>::const_iterator fIt;
  };
  const_iterator begin() const { return const_iterator(fItems.cbegin()); }
  const_iterator end() const { return const_iterator(fItems.cend()); }

protected:
  void CheckIndex(int aIndex, int aLast) const;
  std::vector<std::unique_ptr<T>> fItems;
};

class TIngrList : public TOwningList<TIngredient> {
public:
  // Clears, then appends a deep copy of every source line in order.
  void Assign(const TIngrList &aSource);
  // Msr and WT of every line times aFactor (plain field writes, no change
  // marks). Raises ERecipeError and changes nothing when a result would not
  // be a finite number.
  void Adjust(double aFactor);
  // True when Adjust(aFactor) would keep every quantity finite.
  bool CanAdjust(double aFactor) const;
};

// ---------------------------------------------------------------------------
// An open recipe or document. Owner semantics of a component: a QObject
// parent destroys it, otherwise its creator does.
class TRecipe : public QObject {
public:
  explicit TRecipe(QObject *aOwner = nullptr);
  ~TRecipe() override;

  // Numbers, dates and texts 0/empty, RecipeType 1, StaffID 0, lists emptied,
  // then NeedToSave false through its setter. UseMetric, ShowFormatted,
  // MsgReceiver and TemplateFileName keep their values.
  virtual void Clear();
  // Copies everything but TemplateFileName (lines and ingredients deep);
  // NeedToSave last, through its setter.
  virtual void Assign(const TRecipe &aSource);

  // Scaling. Raise ERecipeError and leave the recipe unchanged when the
  // factor cannot be formed or a quantity would not stay finite: a factor,
  // new yield, or (for a new portion) old portion of 0 or less, and any
  // scaling to a yield of a recipe whose own yield is 0 or less.
  void AdjustRecipe(double aFactor);
  void AdjustRecipe(double aNewYield, double aNewPortion);
  void AdjustYield(double aNewYield);
  // True when every stored property but Yield, PortionAmt and the line
  // quantities equals aOther's (what scaling changes).
  virtual bool SameButScaled(const TRecipe &aOther) const;

  qint64 RecipeID() const { return fRecipeID; }
  void SetRecipeID(qint64 aValue);
  qint64 CategoryID() const { return fCategoryID; }
  void SetCategoryID(qint64 aValue);
  const QString &CategoryName() const { return fCategoryName; }
  void SetCategoryName(const QString &aValue);
  // Node kind; -1 while a load is in progress. No change mark.
  int RecipeType() const { return fRecipeType; }
  void SetRecipeType(int aValue) { fRecipeType = aValue; }
  const QString &Title() const { return fTitle; }
  void SetTitle(const QString &aValue);
  const QString &Desc() const { return fDesc; }
  void SetDesc(const QString &aValue);
  double Yield() const { return fYield; }
  void SetYield(double aValue);
  double PortionAmt() const { return fPortionAmt; }
  void SetPortionAmt(double aValue);
  bool PortionIsLiquid() const { return fPortionIsLiquid; }
  void SetPortionIsLiquid(bool aValue);
  const QString &PortionType() const { return fPortionType; }
  void SetPortionType(const QString &aValue);

  // Nutrition values per portion.
  double Calories() const { return fCalories; }
  void SetCalories(double aValue);
  double Calcium() const { return fCalcium; }
  void SetCalcium(double aValue);
  double Carbs() const { return fCarbs; }
  void SetCarbs(double aValue);
  double Cholesterol() const { return fCholesterol; }
  void SetCholesterol(double aValue);
  double Fat() const { return fFat; }
  void SetFat(double aValue);
  double Protein() const { return fProtein; }
  void SetProtein(double aValue);
  double Sodium() const { return fSodium; }
  void SetSodium(double aValue);

  // Lists compare by their whole text; a differing list is copied and marks.
  const QStringList &Method() const { return fMethod; }
  void SetMethod(const QStringList &aValue);
  const QStringList &Notes() const { return fNotes; }
  void SetNotes(const QStringList &aValue);

  // Owned ingredient lines, in order. Line edits do not mark the recipe.
  TIngrList &Ingredients() { return fIngredients; }
  const TIngrList &Ingredients() const { return fIngredients; }

  // An invalid (null) QDateTime stands for "no date". Both carry no zone:
  // the setters keep the wall-clock fields given (see PlainDateTime).
  const QDateTime &PrepareForDate() const { return fPrepareForDate; }
  void SetPrepareForDate(const QDateTime &aValue);
  const QDateTime &PrepTime() const { return fPrepTime; }
  void SetPrepTime(const QDateTime &aValue);
  const QString &MealType() const { return fMealType; }
  void SetMealType(const QString &aValue);
  const QString &ServingPeriod() const { return fServingPeriod; }
  void SetServingPeriod(const QString &aValue);
  const QString &UnitOverride() const { return fUnitOverride; }
  void SetUnitOverride(const QString &aValue);
  const QString &SpecialInstr() const { return fSpecialInstr; }
  void SetSpecialInstr(const QString &aValue);

  // The page before placeholders: the template of a recipe, the Method of a
  // document, empty otherwise. Implemented by the page rendering unit.
  virtual QString generateWebPage() const;

  // HTML page template and its file; no change mark.
  const QStringList &Template() const { return fTemplate; }
  void SetTemplate(const QStringList &aValue) { fTemplate = aValue; }
  const QString &TemplateFileName() const { return fTemplateFileName; }
  void SetTemplateFileName(const QString &aValue) { fTemplateFileName = aValue; }

  // A change of the flag posts WM_RECIPE_NEED_TO_SAVE / WM_RECIPE_SAVED to
  // MsgReceiver (once per change; nothing when unchanged or no receiver).
  bool NeedToSave() const { return fNeedToSave; }
  void SetNeedToSave(bool aValue);

  bool IsNew() const { return fRecipeID < 1; }
  // FormatQuantity(PortionType, UseMetric, PortionIsLiquid, PortionAmt).
  QString PortionText() const;

  // Plain fields.
  qint64 StaffID = 0;
  // A meal member whose recipe has no yield: its quantities are the stored
  // ones, not scaled to its yield in the meal. Every view of the meal (grid,
  // ingredient list, prep sheet, printed pages, the command line) marks it
  // with these words, and gives the reason where there is room.
  bool NotScaled = false;
  static QString NotScaledMark() { return QStringLiteral("not scaled"); }
  static QString NotScaledReason() {
    return QStringLiteral("The recipe has no yield, so its amounts are its own and not for the portions of this "
                          "meal. Set the recipe's yield before scaling it.");
  }
  bool UseMetric = false;
  bool ShowFormatted = false;
  QPointer<QObject> MsgReceiver;

protected:
  void MarkChanged() { SetNeedToSave(true); }
  void CheckScalableTo(double aNewYield) const;

private:
  qint64 fRecipeID = 0;
  qint64 fCategoryID = 0;
  QString fCategoryName;
  int fRecipeType = 1;
  QString fTitle;
  QString fDesc;
  double fYield = 0.0;
  double fPortionAmt = 0.0;
  bool fPortionIsLiquid = false;
  QString fPortionType;
  double fCalories = 0.0;
  double fCalcium = 0.0;
  double fCarbs = 0.0;
  double fCholesterol = 0.0;
  double fFat = 0.0;
  double fProtein = 0.0;
  double fSodium = 0.0;
  QStringList fMethod;
  QStringList fNotes;
  TIngrList fIngredients;
  QDateTime fPrepareForDate;
  QDateTime fPrepTime;
  QString fMealType;
  QString fServingPeriod;
  QString fUnitOverride;
  QString fSpecialInstr;
  QStringList fTemplate;
  QString fTemplateFileName;
  bool fNeedToSave = false;
};

// The recipe class used everywhere: adds the catalogue number.
class TTolvaneRecipe : public TRecipe {
public:
  explicit TTolvaneRecipe(QObject *aOwner = nullptr);
  ~TTolvaneRecipe() override;

  void Clear() override;
  void Assign(const TRecipe &aSource) override;
  bool SameButScaled(const TRecipe &aOther) const override;

  const QString &Tolv_ID() const { return fTolv_ID; }
  void SetTolv_ID(const QString &aValue);

  // HTML page of the recipe; implemented by the page rendering unit.
  QString generateWebPage() const override;
  bool LoadTemplate(const QString &aFileName);
  bool SaveAsHTML(const QString &aFileName) const;

private:
  QString fTolv_ID;
};

class TTolvaneRecipeList : public TOwningList<TTolvaneRecipe> {
public:
  // Clears, then appends a deep copy of every source recipe in order.
  void Assign(const TTolvaneRecipeList &aSource);
  // -1 when aID <= 0; else the index of the first recipe with that RecipeID, or -1.
  int IndexByID(qint64 aID) const;
};

// ---------------------------------------------------------------------------
// One line of a meal's consolidated ingredient list.
struct TIngrRec {
  qint64 IngrID = 0;
  QString IngrName;
  double IngrWt = 0.0;   // pounds
  double IngrMsr = 0.0;  // gallons for "MSR", else a count
  QString IngrMsrType;
  bool IngrIsLiquid = false;  // not filled
  // The member whose stored amounts these are, not scaled to the meal (its
  // recipe has no yield); empty for lines summed at the meal's portions.
  QString NotScaledIn;
  void Clear() { *this = TIngrRec(); }
};
using TIngrRecArray = QList<TIngrRec>;

// An open meal: header, meal-type flags, notes, page templates and its member
// recipes already scaled to the meal.
class TTolvaneRecipeMenu : public QObject {
public:
  explicit TTolvaneRecipeMenu(QObject *aOwner = nullptr);
  ~TTolvaneRecipeMenu() override;

  // Header, flags, recipes and notes reset; RecordType 3; NeedToSave false.
  // Templates, their file names and MsgReceiver stay.
  void Clear();
  // Copies everything but the template file names; recipes deep.
  void Assign(const TTolvaneRecipeMenu &aSource);

  // Eight "Y"/"N" characters in the order of TMealTypePosition.
  QString MealTypeToStr() const;
  void StrToMealType(const QString &aText);

  // Sums the lines of all recipes per (ingredient id, measure type), then
  // sorts; returns the number of entries.
  int FetchIngrList(TIngrRecArray &aList, TIngrSortBy aSortBy, bool aDescending) const;
  static void SortIngrList(TIngrRecArray &aList, TIngrSortBy aSortBy, bool aDescending);

  TTolvaneRecipeList &Recipes() { return fRecipes; }
  const TTolvaneRecipeList &Recipes() const { return fRecipes; }

  const QStringList &InfoTemplate() const { return fInfoTemplate; }
  void SetInfoTemplate(const QStringList &aValue);
  const QStringList &IngrTemplate() const { return fIngrTemplate; }
  void SetIngrTemplate(const QStringList &aValue);

  bool IsNew() const { return MenuID < 1; }

  // Pages of the meal; implemented by the page rendering unit.
  QString generateInfoPage() const;
  QString generateIngrPage() const;
  bool LoadInfoTemplate(const QString &aFileName);
  bool LoadIngrTemplate(const QString &aFileName);

  // Plain fields.
  qint64 MenuID = 0;
  qint64 CategoryID = 0;
  QString CategoryName;
  QString Title;
  QString Desc;
  int Yield = 0;
  QStringList Notes;
  QDateTime PrepareForDate;  // null: no date
  QString ServingPeriod;
  QString ServingUnitName;
  int RecordType = rtMeal;   // rtMeal or rtEventMeal
  qint64 EventID = 0;
  bool MealTypeBreakfast = false;
  bool MealTypeLunch = false;
  bool MealTypeDinner = false;
  bool MealTypeBrunch = false;
  bool MealTypeSupper = false;
  bool MealTypeShortOrder = false;
  bool MealTypeNight = false;
  bool MealTypeBoxLunch = false;
  bool UseMetric = false;
  QString InfoTemplateFileName;
  QString IngrTemplateFileName;
  QPointer<QObject> MsgReceiver;
  bool NeedToSave = false;   // a plain flag: setting it posts nothing

private:
  TTolvaneRecipeList fRecipes;
  QStringList fInfoTemplate;
  QStringList fIngrTemplate;
};

// ---------------------------------------------------------------------------
template <class T>
void TOwningList<T>::CheckIndex(int aIndex, int aLast) const {
  if (aIndex < 0 || aIndex > aLast)
    throw EListError(aIndex, Count() - 1);
}

template <class T>
int TOwningList<T>::Add(T *aItem) {
  Insert(Count(), aItem);
  return Count() - 1;
}

template <class T>
void TOwningList<T>::Insert(int aIndex, T *aItem) {
  CheckIndex(aIndex, Count());
  if (!aItem || IndexOf(aItem) >= 0)
    throw EListError(QStringLiteral("Cannot add an empty or already listed item"));
  fItems.insert(fItems.begin() + aIndex, std::unique_ptr<T>(aItem));
}

template <class T>
int TOwningList<T>::IndexOf(const T *aItem) const {
  for (std::size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == aItem)
      return int(i);
  return -1;
}

template <class T>
T *TOwningList<T>::Items(int aIndex) const {
  CheckIndex(aIndex, Count() - 1);
  return fItems[std::size_t(aIndex)].get();
}

template <class T>
void TOwningList<T>::Delete(int aIndex) {
  CheckIndex(aIndex, Count() - 1);
  fItems.erase(fItems.begin() + aIndex);
}

template <class T>
void TOwningList<T>::Remove(T *aItem) {
  Delete(IndexOf(aItem));
}

} // namespace vlk

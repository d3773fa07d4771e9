#pragma once
// Builders shared by the exchange tests.
#include "model/unitStrUtils.h"
#include "model/classRecipe.h"
#include "storageTestUtil.h"

#include <QDateTime>

namespace exchangetest {

inline vlk::TIngredient *Line(const QString &aName, double aWt, double aMsr, const QString &aType = "MSR") {
  auto *l = new vlk::TIngredient;
  l->SetIngr_Name(aName);
  l->Ingr_WT = aWt;
  l->Ingr_Msr = aMsr;
  l->Ingr_MsrType = aType;
  return l;
}

// A recipe with every carried field set, texts that need escaping included.
inline void FillRecipe(vlk::TTolvaneRecipe &r, const QString &aTitle) {
  r.SetTolv_ID("A-12");
  r.SetTitle(aTitle);
  r.SetRecipeType(vlk::rtRecipe);
  r.SetDesc("Slow <cooked> & \"hearty\" – 'crème'");
  r.SetYield(100);
  r.SetPortionAmt(0.5);
  r.SetPortionIsLiquid(true);
  r.SetPortionType("MSR");
  r.SetCalcium(12.5);
  r.SetCalories(1234.5);
  r.SetCarbs(0);
  r.SetCholesterol(1e20);
  r.SetFat(0.000001);
  r.SetProtein(33);
  r.SetSodium(987654321012345);
  r.SetPrepTime(vlk::PlainDateTime(QDate(1899, 12, 30), QTime(1, 30)));
  r.SetSpecialInstr("Keep <hot>");
  r.SetMethod({"Brown the beef.", "", "  Add stock & simmer < 2 h."});
  r.SetNotes({"Line one", "Ünïcödé ✓ 食谱"});
  auto *a = Line("Beef, diced", 25, 0);
  a->Ingr_Issue = "Issue 1";
  a->Ingr_Process = "Cube";
  a->SetIngr_Desc("Chuck");
  a->SetIngr_Notes({"Lean", "Trimmed"});
  r.Ingredients().Add(a);
  auto *b = Line("Stock", 0, 1.25);
  b->Ingr_IsLiquid = true;
  r.Ingredients().Add(b);
  r.Ingredients().Add(Line("Eggs", 0, 12, "EA"));
}

} // namespace exchangetest

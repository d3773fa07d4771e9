/*
 * Exercises the recipe model's ingredient, ingredient list, recipe and recipe list types: which
 * setters mark a save, how Assign deep-copies, how lists index and report range errors, and how
 * yield and portion scaling change quantities or refuse. Receiver stands in for the recipe's
 * MsgReceiver and records the message ids the recipe posts. RecipeFixture builds a recipe with
 * yield 100, portion 0.25 MSR and one Flour line of weight 2 and measure 0.5. It then clears the
 * save flag and drains the receiver, so each test sees only what it causes itself.
 */
#include "model/classRecipe.h"
#include "model/messageBus.h"
#include "model/unitVLKMessages.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace vlk;

namespace {

// Collects the ids of posted recipe messages so a test can compare the exact sequence, duplicates
// included.
class Receiver : public QObject {
public:
  QList<int> got;
  // Only TVLKMessageEvent is recorded, and its parameters must be zero; any other event goes to
  // the base class so normal QObject handling is kept.
  bool event(QEvent *e) override {
    if (auto *m = dynamic_cast<TVLKMessageEvent *>(e)) {
      EXPECT_EQ(m->wParam, 0);
      EXPECT_EQ(m->lParam, 0);
      got.append(m->msg());
      return true;
    }
    return QObject::event(e);
  }
  QList<int> take() {
    // The recipe posts rather than sends, so pending events for this object are delivered first;
    // exchange then returns the ids and leaves the list empty for the next check.
    QCoreApplication::sendPostedEvents(this);
    return std::exchange(got, {});
  }
};

// Returns a heap ingredient for a list to own. Id and name go through the setters, so a non-zero
// id or non-empty name leaves the line marked as needing a save, while weight, measure and type
// are plain field writes.
TIngredient *Line(int id, const QString &name, double wt, double msr, const QString &type = QStringLiteral("MSR")) {
  auto *l = new TIngredient;
  l->SetIngr_ID(id);
  l->SetIngr_Name(name);
  l->Ingr_WT = wt;
  l->Ingr_Msr = msr;
  l->Ingr_MsrType = type;
  return l;
}

TEST(Ingredient, ClearAssignAndChangeMarks) {
  TIngredient a;
  EXPECT_EQ(a.Ingr_MsrType, QStringLiteral("MSR"));
  EXPECT_FALSE(a.NeedToSave());

  // Plain fields never mark.
  a.Ingr_Issue = QStringLiteral("diced");
  a.Ingr_WT = 2;
  a.Ingr_Msr = 0.5;
  a.Ingr_Process = QStringLiteral("p");
  a.Ingr_IsLiquid = true;
  EXPECT_FALSE(a.NeedToSave());

  // Setters mark only on a different value.
  a.SetIngr_ID(0);
  a.SetIngr_Name(QString());
  a.SetIngr_Notes({});
  EXPECT_FALSE(a.NeedToSave());
  const struct {
    const char *what;
    std::function<void(TIngredient &)> set;
  } setters[] = {{"Desc", [](TIngredient &i) { i.SetIngr_Desc(QStringLiteral("d")); }},
                 {"ID", [](TIngredient &i) { i.SetIngr_ID(7); }},
                 {"Name", [](TIngredient &i) { i.SetIngr_Name(QStringLiteral("Salt")); }},
                 {"Notes", [](TIngredient &i) { i.SetIngr_Notes({QStringLiteral("n1"), QStringLiteral("n2")}); }},
                 {"Position", [](TIngredient &i) { i.SetIngr_Position(3); }}};
  // Each setter runs twice with the flag reset before each run: the first run changes the value,
  // the second writes the same value again. The values left behind (id 7, "Salt", and the rest)
  // are what the Assign check below expects.
  for (const auto &s : setters) {
    a.SetNeedToSave(false);
    s.set(a);
    EXPECT_TRUE(a.NeedToSave()) << s.what;
    a.SetNeedToSave(false);
    s.set(a);
    EXPECT_FALSE(a.NeedToSave()) << s.what << " (same value)";
  }

  // The flag is set first so the check on b shows that Assign carries the source's flag as well as
  // its fields.
  a.SetNeedToSave(true);
  TIngredient b;
  b.Assign(a);
  EXPECT_EQ(b.Ingr_ID(), 7);
  EXPECT_EQ(b.Ingr_Name(), QStringLiteral("Salt"));
  EXPECT_EQ(b.Ingr_Desc(), QStringLiteral("d"));
  EXPECT_EQ(b.Ingr_Notes(), QStringList({QStringLiteral("n1"), QStringLiteral("n2")}));
  EXPECT_EQ(b.Ingr_Position(), 3);
  EXPECT_EQ(b.Ingr_Issue, QStringLiteral("diced"));
  EXPECT_EQ(b.Ingr_Process, QStringLiteral("p"));
  EXPECT_EQ(b.Ingr_WT, 2);
  EXPECT_EQ(b.Ingr_Msr, 0.5);
  EXPECT_TRUE(b.Ingr_IsLiquid);
  EXPECT_TRUE(b.NeedToSave());

  // Clear restores the "MSR" default and drops the flag, rather than leaving every field blank.
  b.Clear();
  EXPECT_EQ(b.Ingr_MsrType, QStringLiteral("MSR"));
  EXPECT_EQ(b.Ingr_ID(), 0);
  EXPECT_TRUE(b.Ingr_Notes().isEmpty());
  EXPECT_FALSE(b.NeedToSave());
  EXPECT_EQ(a.Ingr_Name(), QStringLiteral("Salt"));  // the copy was deep
}

TEST(IngrList, OwnershipIndexErrorsAndDeepAssign) {
  TIngrList list;
  TIngredient *a = Line(1, QStringLiteral("A"), 1, 0);
  TIngredient *b = Line(2, QStringLiteral("B"), 2, 0);
  EXPECT_EQ(list.Add(a), 0);
  EXPECT_EQ(list.Add(b), 1);
  TIngredient *c = Line(3, QStringLiteral("C"), 3, 0);
  // Inserting at 1 shifts B to index 2, which the next checks rely on.
  list.Insert(1, c);
  EXPECT_EQ(list.IndexOf(c), 1);
  EXPECT_EQ(list.Items(2), b);
  EXPECT_EQ(list.IndexOf(nullptr), -1);

  // Returns the EListError text, or "no error" when nothing throws, so a test can compare the
  // exact range message.
  const auto message = [](const std::function<void()> &f) {
    try {
      f();
    } catch (const EListError &e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // The range in the message is 0..Count-1, here 0..2 for three lines.
  EXPECT_EQ(message([&] { list.Items(3); }), "Index (3) outside range 0..2");
  EXPECT_EQ(message([&] { list.Items(-1); }), "Index (-1) outside range 0..2");
  EXPECT_EQ(message([&] { list.Delete(5); }), "Index (5) outside range 0..2");
  TIngredient stranger;
  // Removing an object that is not in the list reports index -1 through the same range error.
  EXPECT_EQ(message([&] { list.Remove(&stranger); }), "Index (-1) outside range 0..2");
  EXPECT_THROW(list.Add(a), EListError);  // the same object twice would be freed twice
  EXPECT_EQ(list.Count(), 3);

  // The copy starts with one line of its own; a count of 3, not 4, shows that Assign replaces the
  // contents rather than appending.
  TIngrList copy;
  copy.Add(Line(9, QStringLiteral("old"), 0, 0));
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_NE(copy.Items(0), a);
  EXPECT_EQ(copy.Items(1)->Ingr_Name(), QStringLiteral("C"));

  // After C is removed, index 0 is A, so Delete(0) leaves only B.
  list.Remove(c);
  list.Delete(0);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0), b);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // On an empty list the upper bound is Count-1, which gives the range 0..-1.
  EXPECT_EQ(message([&] { list.Items(0); }), "Index (0) outside range 0..-1");
  // Clearing the source does not touch the copy's lines, because Assign made new objects.
  EXPECT_EQ(copy.Items(2)->Ingr_Name(), QStringLiteral("B"));
}

class RecipeFixture : public ::testing::Test {
protected:
  void SetUp() override {
    // rx is declared before r, so r is destroyed first while its receiver still exists.
    r.MsgReceiver = &rx;
    r.SetYield(100);
    r.SetPortionAmt(0.25);
    r.SetPortionType(QStringLiteral("MSR"));
    r.Ingredients().Add(Line(7, QStringLiteral("Flour"), 2, 0.5));
    r.SetNeedToSave(false);
    // The setup's own setter calls posted messages; draining them here keeps them out of every
    // test.
    rx.take();
  }
  Receiver rx;
  TTolvaneRecipe r;
};

// Two title changes post a single NEED_TO_SAVE, because a message goes out only when the flag
// flips.
TEST_F(RecipeFixture, NeedToSavePostsOncePerChange) {
  r.SetTitle(QStringLiteral("Soup"));
  r.SetTitle(QStringLiteral("Soup 2"));
  EXPECT_EQ(rx.take(), QList<int>({WM_RECIPE_NEED_TO_SAVE}));
  r.SetNeedToSave(false);
  r.SetNeedToSave(false);
  EXPECT_EQ(rx.take(), QList<int>({WM_RECIPE_SAVED}));

  // Unmarked properties and line edits do not reach the flag.
  r.SetRecipeType(2);
  r.SetTemplate({QStringLiteral("<html>")});
  r.SetTemplateFileName(QStringLiteral("t.html"));
  r.Ingredients().Items(0)->SetIngr_Name(QStringLiteral("Rye"));
  r.StaffID = 4;
  r.UseMetric = true;
  EXPECT_FALSE(r.NeedToSave());
  EXPECT_TRUE(rx.take().isEmpty());

  // Clear of a dirty recipe posts WM_RECIPE_SAVED once; a second Clear posts nothing.
  r.SetTolv_ID(QStringLiteral("A-1"));
  r.Clear();
  r.Clear();
  EXPECT_EQ(rx.take(), QList<int>({WM_RECIPE_NEED_TO_SAVE, WM_RECIPE_SAVED}));
  EXPECT_TRUE(r.Tolv_ID().isEmpty());
  EXPECT_EQ(r.Ingredients().Count(), 0);
  EXPECT_TRUE(r.Template().isEmpty());
  // Clear resets StaffID to 0 and RecipeType to 1, but keeps TemplateFileName and UseMetric.
  EXPECT_EQ(r.TemplateFileName(), QStringLiteral("t.html"));
  EXPECT_TRUE(r.UseMetric);
  EXPECT_EQ(r.StaffID, 0);
  EXPECT_EQ(r.RecipeType(), 1);
}

TEST_F(RecipeFixture, EverySetterMarksOnlyOnChange) {
  const QDateTime when(QDate(2024, 5, 1), QTime(10, 0));
  const struct {
    const char *what;
    std::function<void()> set;
  } setters[] = {
      {"RecipeID", [&] { r.SetRecipeID(5); }},
      {"CategoryID", [&] { r.SetCategoryID(3); }},
      {"CategoryName", [&] { r.SetCategoryName(QStringLiteral("Soups")); }},
      {"Title", [&] { r.SetTitle(QStringLiteral("T")); }},
      {"Desc", [&] { r.SetDesc(QStringLiteral("D")); }},
      {"Yield", [&] { r.SetYield(50); }},
      {"PortionAmt", [&] { r.SetPortionAmt(0.5); }},
      {"PortionIsLiquid", [&] { r.SetPortionIsLiquid(true); }},
      {"PortionType", [&] { r.SetPortionType(QStringLiteral("WT")); }},
      {"Calories", [&] { r.SetCalories(1); }},
      {"Calcium", [&] { r.SetCalcium(1); }},
      {"Carbs", [&] { r.SetCarbs(1); }},
      {"Cholesterol", [&] { r.SetCholesterol(1); }},
      {"Fat", [&] { r.SetFat(1); }},
      {"Protein", [&] { r.SetProtein(1); }},
      {"Sodium", [&] { r.SetSodium(1); }},
      {"Method", [&] { r.SetMethod({QStringLiteral("Boil.")}); }},
      {"Notes", [&] { r.SetNotes({QStringLiteral("Hot.")}); }},
      {"PrepareForDate", [&] { r.SetPrepareForDate(when); }},
      {"PrepTime", [&] { r.SetPrepTime(when); }},
      {"MealType", [&] { r.SetMealType(QStringLiteral("YNNNNNNN")); }},
      {"ServingPeriod", [&] { r.SetServingPeriod(QStringLiteral("1130-1300")); }},
      {"UnitOverride", [&] { r.SetUnitOverride(QStringLiteral("Ward 3")); }},
      {"SpecialInstr", [&] { r.SetSpecialInstr(QStringLiteral("No salt")); }},
      {"Tolv_ID", [&] { r.SetTolv_ID(QStringLiteral("B-2")); }},
  };
  // Every value differs from the fixture's state (yield 50 against 100, portion 0.5 against 0.25,
  // type WT against MSR), so the first call is a change. The reset after it readies the flag for
  // the next setter.
  for (const auto &s : setters) {
    s.set();
    EXPECT_TRUE(r.NeedToSave()) << s.what;
    r.SetNeedToSave(false);
    s.set();
    EXPECT_FALSE(r.NeedToSave()) << s.what << " (same value)";
  }
  // RecipeID was set to 5 in the loop; only id 0 counts as new.
  EXPECT_FALSE(r.IsNew());
  r.SetRecipeID(0);
  EXPECT_TRUE(r.IsNew());
  // Lists compare by their whole text.
  r.SetNeedToSave(false);
  r.SetMethod({QStringLiteral("Boil.")});
  EXPECT_FALSE(r.NeedToSave());
}

TEST_F(RecipeFixture, AssignDeepCopiesAndTakesTheSourceFlag) {
  r.SetTitle(QStringLiteral("Chili"));
  r.SetTolv_ID(QStringLiteral("C-9"));
  r.SetMethod({QStringLiteral("a"), QStringLiteral("b")});
  r.SetTemplate({QStringLiteral("<p>")});
  r.SetTemplateFileName(QStringLiteral("src.html"));
  r.StaffID = 3;
  r.ShowFormatted = true;
  r.SetNeedToSave(false);
  rx.take();

  TTolvaneRecipe copy;
  copy.MsgReceiver = &rx;
  // This file name is still present after Assign, while Template is taken from the source.
  copy.SetTemplateFileName(QStringLiteral("mine.html"));
  copy.SetTitle(QStringLiteral("dirty"));
  rx.take();
  copy.Assign(r);  // a saved source makes the dirty copy saved
  EXPECT_EQ(rx.take(), QList<int>({WM_RECIPE_SAVED}));
  EXPECT_FALSE(copy.NeedToSave());
  EXPECT_EQ(copy.Title(), QStringLiteral("Chili"));
  EXPECT_EQ(copy.Tolv_ID(), QStringLiteral("C-9"));
  EXPECT_EQ(copy.Method(), r.Method());
  EXPECT_EQ(copy.Template(), r.Template());
  EXPECT_EQ(copy.TemplateFileName(), QStringLiteral("mine.html"));
  EXPECT_EQ(copy.StaffID, 3);
  EXPECT_TRUE(copy.ShowFormatted);
  // Assign also copies the receiver pointer, so the copy posts to the same window.
  EXPECT_EQ(copy.MsgReceiver, r.MsgReceiver);
  ASSERT_EQ(copy.Ingredients().Count(), 1);
  EXPECT_NE(copy.Ingredients().Items(0), r.Ingredients().Items(0));
  // Changing the copy's line leaves the source's weight at 2, which shows the ingredient objects
  // are separate.
  copy.Ingredients().Items(0)->Ingr_WT = 99;
  EXPECT_EQ(r.Ingredients().Items(0)->Ingr_WT, 2);
  EXPECT_EQ(copy.PortionText(), QStringLiteral("1 Qts"));

  // A clean copy assigned from a clean source posts nothing.
  copy.Assign(r);
  EXPECT_TRUE(rx.take().isEmpty());
}

TEST_F(RecipeFixture, ReceiverThatHasGoneAwayIsNoError) {
  auto gone = std::make_unique<Receiver>();
  r.MsgReceiver = gone.get();
  r.SetTitle(QStringLiteral("x"));  // posted, then the window dies before delivery
  gone.reset();
  r.SetNeedToSave(false);           // the receiver pointer is now null
  // Delivers the title message posted before the receiver was destroyed; the test only requires
  // that neither this nor the clear before it fails.
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(r.NeedToSave());
}

TEST_F(RecipeFixture, Scaling) {
  const auto line = [&] { return r.Ingredients().Items(0); };
  line()->SetNeedToSave(false);

  // The factor is 250 / 100 = 2.5, so weight 2 becomes 5 and measure 0.5 becomes 1.25.
  r.AdjustYield(250);  // Yield 100 -> 250
  EXPECT_EQ(r.Yield(), 250);
  EXPECT_DOUBLE_EQ(line()->Ingr_WT, 5);
  EXPECT_DOUBLE_EQ(line()->Ingr_Msr, 1.25);
  EXPECT_FALSE(line()->NeedToSave());  // direct field writes

  // Scaling back by 100 / 250 restores weight 2 and measure 0.5 before the flag and messages are
  // reset.
  r.AdjustYield(100);
  r.SetNeedToSave(false);
  rx.take();
  r.AdjustRecipe(50, 0.5);  // (0.5 / 0.25) * (50 / 100) = 1
  EXPECT_EQ(r.PortionAmt(), 0.5);
  EXPECT_EQ(r.Yield(), 50);
  EXPECT_DOUBLE_EQ(line()->Ingr_WT, 2);
  EXPECT_DOUBLE_EQ(line()->Ingr_Msr, 0.5);

  r.SetNeedToSave(false);
  r.AdjustYield(50);  // same yield: no change, no mark
  EXPECT_FALSE(r.NeedToSave());
  EXPECT_DOUBLE_EQ(line()->Ingr_WT, 2);

  // A single number is a plain factor: yield 50 × 2 = 100 and weight 2 × 2 = 4.
  r.AdjustRecipe(2.0);
  EXPECT_EQ(r.Yield(), 100);
  EXPECT_DOUBLE_EQ(line()->Ingr_WT, 4);

  // A portion of 0 leaves the portion at 0.5 and scales by 200 / 100 = 2 only, so weight 4 becomes
  // 8.
  r.AdjustRecipe(200, 0);  // portion not given: by yield only
  EXPECT_EQ(r.PortionAmt(), 0.5);
  EXPECT_DOUBLE_EQ(line()->Ingr_WT, 8);
}

// Every case must throw ERecipeError and leave yield, portion, both line quantities and the flag
// exactly as they were, so a refused scaling never changes part of the recipe.
TEST_F(RecipeFixture, ScalingThatCannotBeDoneRaisesAndChangesNothing) {
  const struct {
    const char *what;
    double yield, portionAmt;
    std::function<void()> call;
  } cases[] = {
      {"portion amount 0", 100, 0, [&] { r.AdjustRecipe(50, 0.5); }},
      {"yield 0", 0, 0.25, [&] { r.AdjustRecipe(50, 0.5); }},
      {"yield 0, no new yield", 0, 0.25, [&] { r.AdjustRecipe(0, 0.5); }},
      {"infinite factor", 100, 0.25, [&] { r.AdjustRecipe(std::numeric_limits<double>::infinity()); }},
      {"NaN factor", 100, 0.25, [&] { r.AdjustRecipe(std::nan("")); }},
      {"NaN yield", 100, 0.25, [&] { r.AdjustYield(std::nan("")); }},
      {"overflowing yield", 1e-300, 0.25, [&] { r.AdjustYield(1e300); }},
      {"NaN portion", 100, 0.25, [&] { r.AdjustRecipe(50, std::nan("")); }},
      // A recipe without a yield has no base to scale from (5 Gal must not become 250 Gal).
      {"yield 0, by yield", 0, 0.25, [&] { r.AdjustYield(50); }},
      {"negative yield, by yield", -4, 0.25, [&] { r.AdjustYield(50); }},
      {"yield 0, yield and no portion", 0, 0.25, [&] { r.AdjustRecipe(50, 0); }},
      {"negative portion amount", 100, -0.25, [&] { r.AdjustRecipe(50, 0.5); }},
      // Scaling to no portions would zero every quantity for good.
      {"new yield 0 with a portion", 100, 0.25, [&] { r.AdjustRecipe(0, 0.5); }},
      {"new yield 0, no portion", 100, 0.25, [&] { r.AdjustRecipe(0, 0); }},
      {"negative new yield", 100, 0.25, [&] { r.AdjustRecipe(-50, 0.5); }},
      {"yield to 0", 100, 0.25, [&] { r.AdjustYield(0); }},
      {"factor 0", 100, 0.25, [&] { r.AdjustRecipe(0.0); }},
  };
  // State is rebuilt for each case so that one case cannot affect the next, even if a call changed
  // something before it threw.
  for (const auto &c : cases) {
    r.SetYield(c.yield);
    r.SetPortionAmt(c.portionAmt);
    r.Ingredients().Items(0)->Ingr_WT = 2;
    r.Ingredients().Items(0)->Ingr_Msr = 0.5;
    r.SetNeedToSave(false);
    EXPECT_THROW(c.call(), ERecipeError) << c.what;
    EXPECT_EQ(r.Yield(), c.yield) << c.what;
    EXPECT_EQ(r.PortionAmt(), c.portionAmt) << c.what;
    EXPECT_EQ(r.Ingredients().Items(0)->Ingr_WT, 2) << c.what;
    EXPECT_EQ(r.Ingredients().Items(0)->Ingr_Msr, 0.5) << c.what;
    EXPECT_FALSE(r.NeedToSave()) << c.what;
  }
}

// Ids 0 and below never match, even though fresh has id 0. With two recipes sharing id 12, the
// first one's index is returned.
TEST(TolvaneRecipeList, IndexByIDAndDeepAssign) {
  TTolvaneRecipeList list;
  auto *fresh = new TTolvaneRecipe;  // id 0: a new recipe
  auto *stored = new TTolvaneRecipe;
  stored->SetRecipeID(12);
  stored->SetTitle(QStringLiteral("Stew"));
  auto *twin = new TTolvaneRecipe;
  twin->SetRecipeID(12);
  list.Add(fresh);
  list.Add(stored);
  list.Add(twin);
  EXPECT_EQ(list.IndexByID(0), -1);
  EXPECT_EQ(list.IndexByID(-3), -1);
  EXPECT_EQ(list.IndexByID(12), 1);
  EXPECT_EQ(list.IndexByID(13), -1);

  TTolvaneRecipeList copy;
  copy.Assign(list);
  ASSERT_EQ(copy.Count(), 3);
  EXPECT_NE(copy.Items(1), stored);
  EXPECT_EQ(copy.Items(1)->Title(), QStringLiteral("Stew"));
  // With three recipes, index 3 is one past the end.
  EXPECT_THROW(copy.Delete(3), EListError);
}

// The recipe is a child of owner, so owner's destructor deletes it, and the QPointer then reads
// null. The added line belongs to the recipe's list and goes with it.
TEST(Recipe, OwnerComponentDestroysIt) {
  QPointer<TTolvaneRecipe> r;
  {
    QObject owner;
    r = new TTolvaneRecipe(&owner);
    r->Ingredients().Add(new TIngredient);
  }
  EXPECT_TRUE(r.isNull());
}

} // namespace

/*
 * Converts between the RRULE text stored for a series and a TRecurrence holding the parts the
 * event editor edits. ParseRecurrence picks the rule line out of the recurrence info and reads
 * FREQ first, giving an empty rule when no known frequency is found. It then fills in the
 * interval, count, end day and weekly BYDAY, and keeps every other part as written in Other.
 * RecurrenceRuleText writes these back in a fixed order. RuleWithUtcUntil turns a floating UNTIL
 * into UTC, and UntilOf reads the three UNTIL forms for both directions.
 */
#include "meals/recurrenceRule.h"

#include "meals/calendarServices.h"

#include <QDateTime>
#include <algorithm>

namespace {

// Indexed by TRecurrence::TFrequency; the empty entry at None is never matched or written, since
// matching starts at index 1.
const char *const kFrequencies[] = {"", "DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
// Entry d stands for weekday d + 1 in Qt's dayOfWeek numbering, Monday 1 to Sunday 7.
const char *const kDays[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

// The first non-empty line that is an "RRULE:" line (prefix stripped) or any line not starting
// with "EXDATE:" wins, so a bare rule line also counts; with only EXDATE lines the result is
// empty.
QString RuleLine(const QString &aInfo) {
  for (const QString &line : aInfo.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    const QString l = line.trimmed();
    if (l.startsWith(QLatin1String("RRULE:")))
      return l.mid(6);
    if (!l.startsWith(QLatin1String("EXDATE:")) && !l.isEmpty())
      return l;
  }
  return {};
}

// UNTIL as date, local date-time or UTC date-time; the UTC form read in aZone.
QDateTime UntilOf(const QString &aValue, const QTimeZone &aZone) {
  // An eight-character value is a plain yyyyMMdd date, taken as 23:59:59 of that day so the whole
  // day stays inside the rule.
  if (aValue.size() == 8) {
    const QDate d = QDate::fromString(aValue, QStringLiteral("yyyyMMdd"));
    return d.isValid() ? QDateTime(d, QTime(23, 59, 59)) : QDateTime();
  }
  const bool utc = aValue.endsWith(QLatin1Char('Z'));
  // The trailing Z is cut before parsing because the format has no zone designator.
  QDateTime at = QDateTime::fromString(utc ? aValue.chopped(1) : aValue, QStringLiteral("yyyyMMdd'T'HHmmss"));
  if (!at.isValid())
    return {};
  if (utc) {
    at.setTimeSpec(Qt::UTC);
    const QDateTime local = at.toTimeZone(aZone);
    // Rebuilt from date and time so the result is floating wall-clock time, like the local form
    // returned below.
    return QDateTime(local.date(), local.time());
  }
  return at;
}

} // namespace

TRecurrence ParseRecurrence(const QString &aInfo, const QTimeZone &aZone) {
  TRecurrence r;
  // FREQ is read in a pass of its own so the BYDAY branch, which needs Weekly, works wherever FREQ
  // stands in the rule.
  const QStringList parts = RuleLine(aInfo).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  for (const QString &part : parts)
    if (part.section(QLatin1Char('='), 0, 0).trimmed().compare(QLatin1String("FREQ"), Qt::CaseInsensitive) == 0)
      for (int i = 1; i < 5; ++i)
        if (part.section(QLatin1Char('='), 1).trimmed().compare(QLatin1String(kFrequencies[i]), Qt::CaseInsensitive) == 0)
          r.Frequency = TRecurrence::TFrequency(i);
  // Without a known frequency everything is dropped, Other parts included.
  if (r.Frequency == TRecurrence::None)
    return {};
  for (const QString &part : parts) {
    const QString key = part.section(QLatin1Char('='), 0, 0).trimmed().toUpper();
    const QString value = part.section(QLatin1Char('='), 1).trimmed();
    if (key == QLatin1String("FREQ")) {
      continue;
    } else if (key == QLatin1String("INTERVAL") && value.toInt() > 0) {
      r.Interval = value.toInt();
    } else if (key == QLatin1String("COUNT") && value.toInt() > 0) {
      r.Count = value.toInt();
    } else if (key == QLatin1String("UNTIL") && UntilOf(value, aZone).isValid()) {
      // Only the day is kept; writing back always uses the end of that day.
      r.Until = UntilOf(value, aZone).date();
    } else if (key == QLatin1String("BYDAY") && r.Frequency == TRecurrence::Weekly &&
               std::all_of(value.cbegin(), value.cend(), [](QChar c) { return c.isLetter() || c == QLatin1Char(','); })) {
      // Only letters and commas pass, so ordinal forms such as 1MO go to Other; unknown day names
      // are dropped and repeats skipped.
      for (const QString &day : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (int d = 0; d < 7; ++d)
          if (day.compare(QLatin1String(kDays[d]), Qt::CaseInsensitive) == 0 && !r.Weekdays.contains(d + 1))
            r.Weekdays << d + 1;
      std::sort(r.Weekdays.begin(), r.Weekdays.end());
    } else if (!part.trimmed().isEmpty()) {
      r.Other << part.trimmed(); // BYDAY=1MO and the like stay as written
    }
  }
  return r;
}

QString RecurrenceRuleText(const TRecurrence &aRule, const QDate &aStart) {
  if (aRule.Frequency == TRecurrence::None)
    return {};
  QStringList parts{QStringLiteral("FREQ=%1").arg(QLatin1String(kFrequencies[aRule.Frequency]))};
  // An interval of 1 is the RRULE default and is left out.
  if (aRule.Interval > 1)
    parts << QStringLiteral("INTERVAL=%1").arg(aRule.Interval);
  // A sorted copy without duplicates, so a hand-filled Weekdays writes each day once.
  QList<int> days = aRule.Weekdays;
  std::sort(days.begin(), days.end());
  days.erase(std::unique(days.begin(), days.end()), days.end());
  // For a Wednesday start (dayOfWeek 3), Weekdays {3} writes no BYDAY, while {1,3} writes
  // BYDAY=MO,WE; with no valid start a single day is always written.
  if (aRule.Frequency == TRecurrence::Weekly && !days.isEmpty() &&
      !(days.size() == 1 && aStart.isValid() && days.first() == aStart.dayOfWeek())) {
    QStringList names;
    for (int d : days)
      if (d >= 1 && d <= 7)
        names << QLatin1String(kDays[d - 1]);
    parts << QStringLiteral("BYDAY=") + names.join(QLatin1Char(','));
  }
  // Parts the editor does not show go after the shown ones and before UNTIL or COUNT.
  parts << aRule.Other;
  // COUNT and UNTIL exclude each other; the end date wins.
  if (aRule.Until.isValid())
    parts << QStringLiteral("UNTIL=%1T235959").arg(aRule.Until.toString(QStringLiteral("yyyyMMdd")));
  else if (aRule.Count > 0)
    parts << QStringLiteral("COUNT=%1").arg(aRule.Count);
  return parts.join(QLatin1Char(';'));
}

// Splits without skipping empty parts, so the text joins back unchanged apart from rewritten UNTIL
// parts; values ending in Z or unreadable stay as they are.
QString RuleWithUtcUntil(const QString &aRule, const QTimeZone &aZone) {
  QStringList parts = aRule.split(QLatin1Char(';'));
  for (QString &part : parts) {
    if (!part.trimmed().startsWith(QLatin1String("UNTIL="), Qt::CaseInsensitive))
      continue;
    const QString value = part.section(QLatin1Char('='), 1).trimmed();
    if (value.endsWith(QLatin1Char('Z')))
      continue;
    // A date-only value becomes 23:59:59 of that day before WallClockToUtc converts it for aZone;
    // the key is matched in any case and written back as "UNTIL=".
    const QDateTime wall = UntilOf(value, aZone);
    if (wall.isValid())
      part = QStringLiteral("UNTIL=") +
             WallClockToUtc(wall.date(), wall.time(), aZone).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
  }
  return parts.join(QLatin1Char(';'));
}

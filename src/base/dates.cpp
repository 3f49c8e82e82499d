/*
 * Takes a date apart from left to right: each step removes its number or separator from the front
 * of one shared view, so the steps must run in the order of the text. A step that fails throws
 * XDateError, which ParseW3cDate turns into a printed message and an empty result.
 */
#include "base/dates.h"

#include <climits>
#include <ctime>

#include "base/error.h"
#include "base/numbers.h"

namespace inkvale {
namespace {

struct XDateError {
  const char* message;
};

int TakeDateNumber(std::string_view& text) {
  const std::optional<long long> number = TakeInteger(text);
  if (!number) throw XDateError{"no integer found"};
  // TakeInteger saturates at 64 bits, so this also catches numbers beyond long long.
  if (*number < INT_MIN || *number > INT_MAX) throw XDateError{"error converting integer"};
  return static_cast<int>(*number);
}

int TakeDateNumber(std::string_view& text, int lowest, int highest, const char* outOfRange) {
  const int number = TakeDateNumber(text);
  if (number < lowest || number > highest) throw XDateError{outOfRange};
  return number;
}

void TakeTimeOfDay(std::string_view& text, std::tm& time) {
  time.tm_hour = TakeDateNumber(text, 0, 23, "invalid hour number");
  if (!Consume(text, ':')) throw XDateError{"no minutes field found"};
  time.tm_min = TakeDateNumber(text, 0, 59, "invalid minute number");
  if (!Consume(text, ':')) return;
  time.tm_sec = TakeDateNumber(text, 0, 61, "invalid second number");
  // The fraction is read only to get past it to the zone.
  if (Consume(text, '.')) TakeDateNumber(text);
}

/// The zone's offset in seconds.
int64_t TakeZone(std::string_view& text) {
  if (Consume(text, 'Z')) return 0;
  // The sign is kept apart because hours of zero lose it: "-00:30" gives hours 0, and only `west`
  // makes the result -1800.
  const bool west = text.starts_with('-');
  if (!west && !text.starts_with('+')) throw XDateError{"invalid timezone"};
  const int64_t hours = TakeDateNumber(text);
  if (!Consume(text, ':')) throw XDateError{"no minutes field found in timezone"};
  const int64_t minutes = TakeDateNumber(text);
  return (hours * 60 + (west ? -minutes : minutes)) * 60;
}

int64_t ReadDate(std::string_view text) {
  // Parts left out keep these values, so "2024" is midnight on 1 January; a day of 0 would mean 31
  // December before it.
  std::tm time{.tm_mday = 1};
  int64_t zone = 0;
  time.tm_year = TakeDateNumber(text, 1900, INT_MAX, "year too early") - 1900;
  if (Consume(text, '-')) {
    time.tm_mon = TakeDateNumber(text, 1, 12, "invalid month number") - 1;
    if (Consume(text, '-')) {
      time.tm_mday = TakeDateNumber(text, 1, 31, "invalid day number");
      if (Consume(text, 'T')) {
        TakeTimeOfDay(text, time);
        zone = TakeZone(text);
      }
    }
  }
  if (!text.empty()) throw XDateError{"invalid W3 date"};
  // In universal time, so that the host's time zone does not move the date.
  const std::time_t seconds = timegm(&time);
  if (seconds == -1) throw XDateError{"error calling mktime"};
  return seconds - zone;
}

}  // namespace

std::optional<int64_t> ParseW3cDate(std::string_view text) {
  try {
    return ReadDate(text);
  } catch (const XDateError& error) {
    PrintDiagnostic("%sError  creating date", error.message);
    return std::nullopt;
  }
}

}  // namespace inkvale

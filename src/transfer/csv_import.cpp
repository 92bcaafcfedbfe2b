/*
 * Turns the bytes of a CSV file into cards of a book. ReadCsv brings the text to UTF-8 (from
 * UTF-16, from a chosen encoding, or by guessing between UTF-8 and Windows-1252), picks the
 * delimiter, reads records with CsvReader and decides which record names the columns. Each column
 * is mapped to a card field and a place from known names, "Group - Part" names or words, then
 * overridden by the saved mapping and by options.map, whose names go through SetCsvTarget as
 * CsvTargetName writes them. A Plan holds what is worked out once per file; FillDraft turns each
 * row into one reused CardDraft, CommitDraft makes the card into `made`, and ImportCsv or
 * ImportCsvFile inserts all of them afterwards.
 */
#include "transfer/csv_import.h"

#include <algorithm>
#include <cstring>
#include <array>
#include <map>
#include <set>

#include "platform/ansi.h"
#include "platform/files.h"
#include "platform/text.h"

namespace vantry {

// ---- reading records ----

bool CsvReader::Next(std::vector<std::string>& fields) {
  // pos_ and line_ persist between calls, so each call resumes after the previous record; `fields`
  // is reused from record to record and resized to this record's count at the end.
  const std::string_view t = text_;
  for (;;) {
    // At the end of the text nothing is read and `fields` is left as the last record had it.
    if (pos_ >= t.size()) return false;
    // A line end of any kind; true when one was taken.
    auto take_line_end = [&] {
      if (pos_ >= t.size()) return false;
      if (t[pos_] == '\r') {
        ++pos_;
        // CR LF is taken as one line end, and a lone CR or LF as one each, so line_ counts lines
        // in any of the three conventions.
        if (pos_ < t.size() && t[pos_] == '\n') ++pos_;
      } else if (t[pos_] == '\n') {
        ++pos_;
      } else {
        return false;
      }
      ++line_;
      return true;
    };
    // A blank line yields no record at all, never a row of one empty field.
    if (take_line_end()) continue;  // a blank line
    // The line the record starts on, before quoted line breaks move line_ on.
    record_line_ = line_;
    std::size_t count = 0;
    for (;;) {
      // The vector only grows when a record is longer than every one before; existing strings are
      // cleared rather than freed, keeping their room.
      if (count == fields.size()) fields.emplace_back();
      std::string& field = fields[count++];
      field.clear();
      if (pos_ < t.size() && t[pos_] == '"') {
        // Where the quote stood, so that a quote that turns out to be stray can be undone and the
        // field read again from it.
        const std::size_t quote_at = pos_, line_at = line_;
        ++pos_;
        for (;;) {
          const std::size_t quote = t.find('"', pos_);
          const std::size_t stop = quote == std::string_view::npos ? t.size() : quote;
          // Line breaks inside the quotes count as lines (most fields have none).
          const std::string_view quoted = t.substr(pos_, stop - pos_);
          // The character-by-character count runs only when the quoted text holds a break; a CR
          // directly followed by LF is counted once, at the LF.
          if (quoted.find('\n') != std::string_view::npos || quoted.find('\r') != std::string_view::npos)
            for (std::size_t i = pos_; i < stop; ++i)
              if (t[i] == '\n' || (t[i] == '\r' && (i + 1 >= t.size() || t[i + 1] != '\n'))) ++line_;
          field.append(t, pos_, stop - pos_);
          pos_ = stop;
          if (quote == std::string_view::npos) {
            // Never closed: rather than swallow every later row, the quote
            // is taken as a character and the field ends as an unquoted one.
            field.clear();
            pos_ = quote_at;
            line_ = line_at;
            ++unclosed_;
            break;
          }
          ++pos_;
          // A doubled quote inside quotes is one quote, and the scan goes on: "a""b" gives a"b.
          if (pos_ < t.size() && t[pos_] == '"') {
            field += '"';
            ++pos_;
            continue;
          }
          // A "closing" quote with text after it closes nothing: the opening
          // quote was a stray one, and the field is read as it stands.
          if (pos_ < t.size() && t[pos_] != delimiter_ && t[pos_] != '\r' && t[pos_] != '\n') {
            field.clear();
            pos_ = quote_at;
            line_ = line_at;
            ++unclosed_;
          }
          break;
        }
      }
      // Unquoted text, or what follows a closing quote before the delimiter.
      std::size_t end = pos_;
      while (end < t.size() && t[end] != delimiter_ && t[end] != '\r' && t[end] != '\n') ++end;
      field.append(t, pos_, end - pos_);
      pos_ = end;
      if (pos_ < t.size() && t[pos_] == delimiter_) {
        ++pos_;
        continue;
      }
      // Consumes the record's line end, so the next call starts on the next line; at the end of
      // the text nothing is taken.
      take_line_end();
      break;
    }
    // Drops the fields a longer earlier record left behind.
    fields.resize(count);
    return true;
  }
}

// Each candidate reads up to ten records; its score is how many records share their most common
// field count (of at least two), times 1000, plus that count. For example, eight records of 3
// fields under ',' score 8003, eight of 4 under ';' score 8004, so ';' wins; a candidate that
// never splits a record into two fields is passed over, and ',' is returned when none does.
char SniffDelimiter(std::string_view text) {
  const char candidates[] = {',', ';', '\t'};
  char best = ',';
  long best_score = 0;
  for (const char d : candidates) {
    CsvReader reader(text, d);
    std::vector<std::string> fields;
    std::vector<std::size_t> counts;
    while (counts.size() < 10 && reader.Next(fields)) counts.push_back(fields.size());
    // The count most records agree on (a line of explanation above the
    // header has a count of its own); more columns break ties.
    std::size_t usual = 0;
    long agree = 0;
    for (const std::size_t c : counts) {
      const long n = static_cast<long>(std::count(counts.begin(), counts.end(), c));
      if (c >= 2 && (n > agree || (n == agree && c > usual))) usual = c, agree = n;
    }
    if (usual < 2) continue;
    // The column count is capped at 999 so it can never outweigh one more agreeing record.
    const long score = agree * 1000 + static_cast<long>(std::min<std::size_t>(usual, 999));
    if (score > best_score) best_score = score, best = d;
  }
  return best;
}

// ---- column names ----

namespace {

// "E-mail 2 Address" → "e mail 2 address": lower case, punctuation as blanks.
std::string Normal(std::string_view name) {
  // Only ASCII capitals are lowered; bytes from 0x80 up pass as they stand, so a UTF-8 name such
  // as "Prénom" becomes "prénom" and matches the table. Punctuation at the start is dropped and
  // each run of it becomes one blank.
  std::string out;
  for (const char c : name) {
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c + 32);
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80) out += c;
    else if (!out.empty() && out.back() != ' ') out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Whether `word` stands in `normal` between blanks or its ends. Asked for
// every typed cell of every row, so it allocates nothing.
bool HasWord(std::string_view normal, std::string_view word) {
  // A hit inside a longer word is skipped and the search goes on from the next byte: "mail" is a
  // word of "e mail" but not of "email".
  for (std::size_t at = normal.find(word); at != std::string_view::npos; at = normal.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || normal[at - 1] == ' ') && (end == normal.size() || normal[end] == ' ')) return true;
  }
  return false;
}

struct Known {
  const char* name;  // normalised
  CsvField field;
  CsvPlace place;
};

// The names the common layouts write, normalised.
constexpr Known kKnownNames[] = {
    {"first name", CsvField::kFirstName, CsvPlace::kNone},
    {"given name", CsvField::kFirstName, CsvPlace::kNone},
    {"firstname", CsvField::kFirstName, CsvPlace::kNone},
    {"last name", CsvField::kLastName, CsvPlace::kNone},
    {"family name", CsvField::kLastName, CsvPlace::kNone},
    {"surname", CsvField::kLastName, CsvPlace::kNone},
    {"lastname", CsvField::kLastName, CsvPlace::kNone},
    {"first", CsvField::kFirstName, CsvPlace::kNone},
    {"middle", CsvField::kMiddleName, CsvPlace::kNone},
    {"last", CsvField::kLastName, CsvPlace::kNone},
    {"category", CsvField::kCategories, CsvPlace::kNone},
    {"middle name", CsvField::kMiddleName, CsvPlace::kNone},
    {"additional name", CsvField::kMiddleName, CsvPlace::kNone},
    {"name", CsvField::kFullName, CsvPlace::kNone},
    {"full name", CsvField::kFullName, CsvPlace::kNone},
    {"display name", CsvField::kFullName, CsvPlace::kNone},
    {"formatted name", CsvField::kFullName, CsvPlace::kNone},
    {"organization", CsvField::kOrganization, CsvPlace::kNone},
    {"organisation", CsvField::kOrganization, CsvPlace::kNone},
    {"organization name", CsvField::kOrganization, CsvPlace::kNone},
    {"company", CsvField::kOrganization, CsvPlace::kNone},
    {"company name", CsvField::kOrganization, CsvPlace::kNone},
    {"department", CsvField::kDepartment, CsvPlace::kNone},
    {"organization department", CsvField::kDepartment, CsvPlace::kNone},
    {"job title", CsvField::kJobTitle, CsvPlace::kNone},
    {"organization title", CsvField::kJobTitle, CsvPlace::kNone},
    {"position", CsvField::kJobTitle, CsvPlace::kNone},
    {"title", CsvField::kJobTitle, CsvPlace::kNone},
    {"notes", CsvField::kNote, CsvPlace::kNone},
    {"note", CsvField::kNote, CsvPlace::kNone},
    {"comments", CsvField::kNote, CsvPlace::kNone},
    {"categories", CsvField::kCategories, CsvPlace::kNone},
    {"labels", CsvField::kCategories, CsvPlace::kNone},
    {"group membership", CsvField::kCategories, CsvPlace::kNone},
    {"groups", CsvField::kCategories, CsvPlace::kNone},
    {"e mail address", CsvField::kEmail, CsvPlace::kNone},
    {"email address", CsvField::kEmail, CsvPlace::kNone},
    {"e mail 2 address", CsvField::kEmail, CsvPlace::kNone},
    {"e mail 3 address", CsvField::kEmail, CsvPlace::kNone},
    {"primary email", CsvField::kEmail, CsvPlace::kNone},
    {"secondary email", CsvField::kEmail, CsvPlace::kNone},
    {"e mail", CsvField::kEmail, CsvPlace::kNone},
    {"email", CsvField::kEmail, CsvPlace::kNone},
    {"phone", CsvField::kHomePhone, CsvPlace::kNone},
    {"telephone", CsvField::kHomePhone, CsvPlace::kNone},
    {"primary phone", CsvField::kHomePhone, CsvPlace::kNone},
    {"home phone", CsvField::kHomePhone, CsvPlace::kNone},
    {"home phone 2", CsvField::kHomePhone, CsvPlace::kNone},
    {"business phone", CsvField::kWorkPhone, CsvPlace::kNone},
    {"business phone 2", CsvField::kWorkPhone, CsvPlace::kNone},
    {"work phone", CsvField::kWorkPhone, CsvPlace::kNone},
    {"company main phone", CsvField::kWorkPhone, CsvPlace::kNone},
    {"mobile phone", CsvField::kCellPhone, CsvPlace::kNone},
    {"mobile number", CsvField::kCellPhone, CsvPlace::kNone},
    {"mobile", CsvField::kCellPhone, CsvPlace::kNone},
    {"cell phone", CsvField::kCellPhone, CsvPlace::kNone},
    {"fax", CsvField::kFax, CsvPlace::kNone},
    {"fax number", CsvField::kFax, CsvPlace::kNone},
    {"business fax", CsvField::kFax, CsvPlace::kNone},
    {"home fax", CsvField::kFax, CsvPlace::kNone},
    {"web page", CsvField::kUrl, CsvPlace::kNone},
    {"web page 1", CsvField::kUrl, CsvPlace::kNone},
    {"web page 2", CsvField::kUrl, CsvPlace::kNone},
    {"personal web page", CsvField::kUrl, CsvPlace::kNone},
    {"website", CsvField::kUrl, CsvPlace::kNone},
    {"url", CsvField::kUrl, CsvPlace::kNone},
    {"birthday", CsvField::kBirthday, CsvPlace::kNone},
    {"birth date", CsvField::kBirthday, CsvPlace::kNone},
    {"date of birth", CsvField::kBirthday, CsvPlace::kNone},
    {"birth day", CsvField::kBirthday, CsvPlace::kNone},
    {"birth year", CsvField::kBirthYear, CsvPlace::kNone},
    {"birth month", CsvField::kBirthMonth, CsvPlace::kNone},
    // The same in the languages whose spreadsheets are met most
    {"nachname", CsvField::kLastName, CsvPlace::kNone},
    {"vorname", CsvField::kFirstName, CsvPlace::kNone},
    {"nom", CsvField::kLastName, CsvPlace::kNone},
    {"prénom", CsvField::kFirstName, CsvPlace::kNone},
    {"apellidos", CsvField::kLastName, CsvPlace::kNone},
    {"apellido", CsvField::kLastName, CsvPlace::kNone},
    {"nombre", CsvField::kFirstName, CsvPlace::kNone},
    {"cognome", CsvField::kLastName, CsvPlace::kNone},
    {"nome", CsvField::kFirstName, CsvPlace::kNone},
    {"achternaam", CsvField::kLastName, CsvPlace::kNone},
    {"voornaam", CsvField::kFirstName, CsvPlace::kNone},
    {"sobrenome", CsvField::kLastName, CsvPlace::kNone},
    {"firma", CsvField::kOrganization, CsvPlace::kNone},
    {"telefon", CsvField::kHomePhone, CsvPlace::kNone},
    {"mobil", CsvField::kCellPhone, CsvPlace::kNone},
    {"handy", CsvField::kCellPhone, CsvPlace::kNone},
    {"notizen", CsvField::kNote, CsvPlace::kNone},
    {"geburtstag", CsvField::kBirthday, CsvPlace::kNone},
    // Outlook
    {"business street", CsvField::kStreet, CsvPlace::kWork},
    {"business street 2", CsvField::kStreet2, CsvPlace::kWork},
    {"business street 3", CsvField::kStreet3, CsvPlace::kWork},
    {"business city", CsvField::kCity, CsvPlace::kWork},
    {"business state", CsvField::kRegion, CsvPlace::kWork},
    {"business postal code", CsvField::kPostalCode, CsvPlace::kWork},
    {"business country region", CsvField::kCountry, CsvPlace::kWork},
    {"business address po box", CsvField::kPoBox, CsvPlace::kWork},
    {"home street", CsvField::kStreet, CsvPlace::kHome},
    {"home street 2", CsvField::kStreet2, CsvPlace::kHome},
    {"home street 3", CsvField::kStreet3, CsvPlace::kHome},
    {"home city", CsvField::kCity, CsvPlace::kHome},
    {"home state", CsvField::kRegion, CsvPlace::kHome},
    {"home postal code", CsvField::kPostalCode, CsvPlace::kHome},
    {"home country region", CsvField::kCountry, CsvPlace::kHome},
    {"home address po box", CsvField::kPoBox, CsvPlace::kHome},
    {"other street", CsvField::kStreet, CsvPlace::kOther},
    {"other street 2", CsvField::kStreet2, CsvPlace::kOther},
    {"other street 3", CsvField::kStreet3, CsvPlace::kOther},
    {"other city", CsvField::kCity, CsvPlace::kOther},
    {"other state", CsvField::kRegion, CsvPlace::kOther},
    {"other postal code", CsvField::kPostalCode, CsvPlace::kOther},
    {"other country region", CsvField::kCountry, CsvPlace::kOther},
    {"other address po box", CsvField::kPoBox, CsvPlace::kOther},
    {"e mail type", CsvField::kSkip, CsvPlace::kNone},
    {"e mail display name", CsvField::kSkip, CsvPlace::kNone},
    {"e mail 2 type", CsvField::kSkip, CsvPlace::kNone},
    {"e mail 2 display name", CsvField::kSkip, CsvPlace::kNone},
    {"e mail 3 type", CsvField::kSkip, CsvPlace::kNone},
    {"e mail 3 display name", CsvField::kSkip, CsvPlace::kNone},
    {"initials", CsvField::kSkip, CsvPlace::kNone},
    {"file as", CsvField::kSkip, CsvPlace::kNone},
    {"photo", CsvField::kSkip, CsvPlace::kNone},
    // Thunderbird
    {"home address", CsvField::kStreet, CsvPlace::kHome},
    {"home address 2", CsvField::kStreet2, CsvPlace::kHome},
    {"home zipcode", CsvField::kPostalCode, CsvPlace::kHome},
    {"home country", CsvField::kCountry, CsvPlace::kHome},
    {"work address", CsvField::kStreet, CsvPlace::kWork},
    {"work address 2", CsvField::kStreet2, CsvPlace::kWork},
    {"work city", CsvField::kCity, CsvPlace::kWork},
    {"work state", CsvField::kRegion, CsvPlace::kWork},
    {"work zipcode", CsvField::kPostalCode, CsvPlace::kWork},
    {"work country", CsvField::kCountry, CsvPlace::kWork},
    {"pager number", CsvField::kNoteLine, CsvPlace::kNone},
    // Vantry's own field labels
    {"address1", CsvField::kStreet, CsvPlace::kHome},
    {"address2", CsvField::kStreet2, CsvPlace::kHome},
    {"city", CsvField::kCity, CsvPlace::kHome},
    {"state", CsvField::kRegion, CsvPlace::kHome},
    {"zip", CsvField::kPostalCode, CsvPlace::kHome},
    {"work adr1", CsvField::kStreet, CsvPlace::kWork},
    {"work adr2", CsvField::kStreet2, CsvPlace::kWork},
    {"work zip", CsvField::kPostalCode, CsvPlace::kWork},
    {"home adr3", CsvField::kCity, CsvPlace::kHome},
    {"home adr4", CsvField::kRegion, CsvPlace::kHome},
    {"work adr3", CsvField::kCity, CsvPlace::kWork},
    {"work adr4", CsvField::kRegion, CsvPlace::kWork},
    {"i d", CsvField::kIdNumber, CsvPlace::kNone},
    {"entry date", CsvField::kEntryDate, CsvPlace::kNone},
    {"flags", CsvField::kFlags, CsvPlace::kNone},
    {"dummy2", CsvField::kCardKey, CsvPlace::kNone},
};

// A linear exact match on the normalised name; the first entry of the table that matches wins.
const Known* FindKnown(std::string_view normal) {
  for (const Known& k : kKnownNames)
    if (normal == k.name) return &k;
  return nullptr;
}

// The place a column's words name.
CsvPlace PlaceOf(std::string_view normal) {
  // Tested in this order, so a name with both kinds of word, such as "home office phone", counts
  // as work.
  if (HasWord(normal, "work") || HasWord(normal, "business") || HasWord(normal, "office")) return CsvPlace::kWork;
  if (HasWord(normal, "home") || HasWord(normal, "private") || HasWord(normal, "personal")) return CsvPlace::kHome;
  if (HasWord(normal, "other")) return CsvPlace::kOther;
  return CsvPlace::kNone;
}

// A guess from the words of a name no layout above uses.
std::pair<CsvField, CsvPlace> GuessFromWords(std::string_view n) {
  // Address parts with no place word go to the home address, as the default in FillDraft does.
  const CsvPlace place = PlaceOf(n);
  const CsvPlace address_place = place == CsvPlace::kNone ? CsvPlace::kHome : place;
  auto any = [&](std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return HasWord(n, w); });
  };
  // The order decides overlapping names: "mobile phone" is a cell phone before the phone test, and
  // "email address" an e-mail before the address test.
  if (any({"email", "mail"})) return {CsvField::kEmail, CsvPlace::kNone};
  if (any({"fax"})) return {CsvField::kFax, CsvPlace::kNone};
  if (any({"mobile", "cell", "cellphone", "handy"})) return {CsvField::kCellPhone, CsvPlace::kNone};
  if (any({"phone", "tel", "telephone"})) {
    if (place == CsvPlace::kWork) return {CsvField::kWorkPhone, CsvPlace::kNone};
    if (place == CsvPlace::kHome) return {CsvField::kHomePhone, CsvPlace::kNone};
    return {CsvField::kNoteLine, CsvPlace::kNone};  // a car's, an assistant's ...: kept under its own name
  }
  // Matches "po box" and "pobox", but not "po" alone.
  if (any({"po", "pobox"}) && (HasWord(n, "box") || HasWord(n, "pobox"))) return {CsvField::kPoBox, address_place};
  if (any({"zip", "zipcode", "postal", "postcode"})) return {CsvField::kPostalCode, address_place};
  if (any({"city", "town", "locality"})) return {CsvField::kCity, address_place};
  if (any({"state", "region", "province"})) return {CsvField::kRegion, address_place};
  if (any({"country"})) return {CsvField::kCountry, address_place};
  // Checked after the other parts, so "address city" is a city and "address 2" the second street
  // line.
  if (any({"street", "address"})) {
    if (HasWord(n, "2")) return {CsvField::kStreet2, address_place};
    if (HasWord(n, "3")) return {CsvField::kStreet3, address_place};
    return {CsvField::kStreet, address_place};
  }
  if (any({"birthday"})) return {CsvField::kBirthday, CsvPlace::kNone};
  if (any({"notes", "note"})) return {CsvField::kNote, CsvPlace::kNone};
  if (any({"web", "url", "homepage", "website"})) return {CsvField::kUrl, CsvPlace::kNone};
  return {CsvField::kNoteLine, CsvPlace::kNone};
}

// "Phone 2 - Value" and its kin: the group and the part.
CsvColumn FromGroupName(std::string_view group, std::string_view part, std::string name) {
  CsvColumn c;
  c.name = std::move(name);
  c.group = Normal(group);
  std::string kind = c.group;
  while (!kind.empty() && ((kind.back() >= '0' && kind.back() <= '9') || kind.back() == ' ')) kind.pop_back();
  const std::string p = Normal(part);
  if (p == "type" || p == "label") {
    c.field = CsvField::kType;
    return c;
  }
  if (kind == "e mail" || kind == "email") {
    c.field = p == "value" ? CsvField::kEmail : CsvField::kNoteLine;
  } else if (kind == "phone") {
    c.field = p == "value" ? CsvField::kPhone : CsvField::kNoteLine;
    c.place = CsvPlace::kByType;
  } else if (kind == "website") {
    c.field = p == "value" ? CsvField::kUrl : CsvField::kNoteLine;
  } else if (kind == "address") {
    c.place = CsvPlace::kByType;
    static const std::map<std::string, CsvField> kParts = {
        {"street", CsvField::kStreet},           {"city", CsvField::kCity},
        {"po box", CsvField::kPoBox},            {"region", CsvField::kRegion},
        {"postal code", CsvField::kPostalCode},  {"country", CsvField::kCountry},
        {"extended address", CsvField::kExtended}, {"formatted", CsvField::kFormatted}};
    const auto it = kParts.find(p);
    c.field = it == kParts.end() ? CsvField::kNoteLine : it->second;
    // An unknown part of an address is only a note line, so it takes no place and starts no
    // address of its own.
    if (c.field == CsvField::kNoteLine) c.place = CsvPlace::kNone;
  } else if (kind == "organization" || kind == "organisation") {
    c.field = p == "name" ? CsvField::kOrganization : p == "title" ? CsvField::kJobTitle
              : p == "department" ? CsvField::kDepartment : CsvField::kNoteLine;
  } else {
    c.field = CsvField::kNoteLine;  // relations, events, chat addresses ...: labelled by their type
  }
  return c;
}

struct TargetName {
  CsvField field;
  const char* name;
  const char* caption;
};

// `name` is what saved mappings and options.map spell (matched without regard to case), `caption`
// what the dialog shows; the table's order is the order of CsvTargets.
constexpr TargetName kTargetNames[] = {
    {CsvField::kSkip, "Skip", "(left out)"},
    {CsvField::kNoteLine, "Note_Line", "Line of the note"},
    {CsvField::kLastName, "Last_Name", "Last name"},
    {CsvField::kFirstName, "First_Name", "First name"},
    {CsvField::kMiddleName, "Middle_Name", "Middle name"},
    {CsvField::kFullName, "Full_Name", "Full name"},
    {CsvField::kOrganization, "Organization", "Organization"},
    {CsvField::kDepartment, "Department", "Department"},
    {CsvField::kJobTitle, "Title", "Job title"},
    {CsvField::kEmail, "E_Mail", "E-mail"},
    {CsvField::kHomePhone, "Home_Phone", "Home phone"},
    {CsvField::kWorkPhone, "Work_Phone", "Work phone"},
    {CsvField::kCellPhone, "Cell_Phone", "Cell phone"},
    {CsvField::kFax, "FAX", "Fax"},
    {CsvField::kPhone, "Phone", "Phone (by its type)"},
    {CsvField::kType, "Type", "Type of its group"},
    {CsvField::kUrl, "URL", "Web page"},
    {CsvField::kBirthday, "Birth_Day", "Birthday"},
    {CsvField::kBirthYear, "Birth_Year", "Year of birth"},
    {CsvField::kBirthMonth, "Birth_Month", "Month of birth"},
    {CsvField::kBirthDayOfMonth, "Birth_Day_Of_Month", "Day of birth"},
    {CsvField::kNote, "Note", "Note"},
    {CsvField::kCategories, "Categories", "Categories"},
    {CsvField::kIdNumber, "ID_Number", "I. D."},
    {CsvField::kEntryDate, "Entry_Date", "Entry date"},
    {CsvField::kFlags, "Flags", "Flags"},
    {CsvField::kCardKey, "Card_Key", "Card key"},
};

struct AddressPartName {
  CsvField field;
  const char* name;
  const char* caption;
};
constexpr AddressPartName kAddressParts[] = {
    {CsvField::kStreet, "Street", "street"},     {CsvField::kStreet2, "Street2", "street 2"},
    {CsvField::kStreet3, "Street3", "street 3"}, {CsvField::kExtended, "Extended", "extended address"},
    {CsvField::kPoBox, "PO_Box", "PO box"},      {CsvField::kCity, "City", "city"},
    {CsvField::kRegion, "Region", "state or region"}, {CsvField::kPostalCode, "Postal_Code", "ZIP or postal code"},
    {CsvField::kCountry, "Country", "country"},  {CsvField::kFormatted, "Formatted", "address in one text"},
};

// Counts every CsvField declared at or after kStreet as an address part.
bool IsAddressPart(CsvField f) { return f >= CsvField::kStreet; }

struct PlaceName {
  CsvPlace place;
  const char* prefix;
  const char* caption;
};
constexpr PlaceName kPlaces[] = {{CsvPlace::kHome, "Home_", "Home"},
                                 {CsvPlace::kWork, "Work_", "Work"},
                                 {CsvPlace::kOther, "Other_", "Other"},
                                 {CsvPlace::kByType, "Adr_", "Address (by type)"}};

// Card field labels that are other names of a mapping.
constexpr std::pair<const char*, const char*> kAliases[] = {
    {"Address1", "Home_Street"},   {"Address2", "Home_Street2"},    {"City", "Home_City"},
    {"State", "Home_Region"},      {"Zip", "Home_Postal_Code"},     {"Work_Adr1", "Work_Street"},
    {"Work_Adr2", "Work_Street2"}, {"Work_State", "Work_Region"},   {"Work_Zip", "Work_Postal_Code"},
    {"Home_Adr3", "Home_City"},    {"Home_Adr4", "Home_Region"},    {"Work_Adr3", "Work_City"},
    {"Work_Adr4", "Work_Region"},  {"I. D.", "ID_Number"},          {"Dummy2", "Card_Key"},
    {"Email", "E_Mail"},           {"Job_Title", "Title"}};

// Folds ASCII letters only; other bytes must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

}  // namespace

// The 27 plain targets with no place, then each of the 10 address parts under each of the 4
// places: 67 entries, in the order the dialog's combo box lists them.
const std::vector<std::pair<CsvField, CsvPlace>>& CsvTargets() {
  static const std::vector<std::pair<CsvField, CsvPlace>> all = [] {
    std::vector<std::pair<CsvField, CsvPlace>> v;
    for (const TargetName& t : kTargetNames) v.emplace_back(t.field, CsvPlace::kNone);
    for (const PlaceName& p : kPlaces)
      for (const AddressPartName& a : kAddressParts) v.emplace_back(a.field, p.place);
    return v;
  }();
  return all;
}

namespace {

// A column's mapping as {name, caption}.
std::pair<std::string, std::string> DescribeTarget(const CsvColumn& c) {
  // An address part with no place is described as Home, the place FillDraft gives it; kCity at
  // kWork gives {"Work_City", "Work: city"}.
  if (IsAddressPart(c.field)) {
    const CsvPlace place = c.place == CsvPlace::kNone ? CsvPlace::kHome : c.place;
    for (const PlaceName& p : kPlaces)
      if (p.place == place)
        for (const AddressPartName& a : kAddressParts)
          if (a.field == c.field) return {std::string(p.prefix) + a.name, std::string(p.caption) + ": " + a.caption};
  }
  for (const TargetName& t : kTargetNames)
    if (t.field == c.field) return {t.name, t.caption};
  // Any field in neither table, such as a part with an unlisted place, reads as a note line.
  return {"Note_Line", "Line of the note"};
}

}  // namespace

std::string CsvTargetName(const CsvColumn& c) { return DescribeTarget(c).first; }

std::string CsvTargetCaption(const CsvColumn& c) { return DescribeTarget(c).second; }

// Returns false and leaves `c` unchanged when the name is no target; a phone gets kByType so its
// group's type decides which phone slot it fills.
bool SetCsvTarget(CsvColumn& c, std::string_view name) {
  for (const auto& [alias, target] : kAliases)
    if (SameIgnoringCase(name, alias)) name = target;
  for (const TargetName& t : kTargetNames)
    if (SameIgnoringCase(name, t.name)) {
      c.field = t.field;
      c.place = t.field == CsvField::kPhone ? CsvPlace::kByType : CsvPlace::kNone;
      return true;
    }
  for (const PlaceName& p : kPlaces)
    for (const AddressPartName& a : kAddressParts)
      if (SameIgnoringCase(name, std::string(p.prefix) + a.name)) {
        c.field = a.field;
        c.place = p.place;
        return true;
      }
  return false;
}

// The first pass collects all names so that choices depending on the whole header are known before
// any column is mapped.
std::vector<CsvColumn> MapCsvHeader(const std::vector<std::string>& header) {
  std::vector<CsvColumn> columns;
  std::set<std::string> names;
  for (const std::string& h : header) names.insert(Normal(h));
  const bool outlook = names.count("job title") > 0;         // its "Title" is Mr. or Ms.
  const bool split_birthday = names.count("birth year") > 0;  // "Birth Day" is then the day of the month
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string& raw = header[i];
    const std::string n = Normal(raw);
    CsvColumn c;
    // An empty or all-punctuation name is called by its 1-based number, for example "Column 3".
    c.name = n.empty() ? "Column " + std::to_string(i + 1) : raw;
    // A " - " in the raw name marks a group column and is tested before every known name or word.
    if (const std::size_t dash = raw.find(" - "); dash != std::string::npos) {
      c = FromGroupName(std::string_view(raw).substr(0, dash), std::string_view(raw).substr(dash + 3), raw);
    } else if (n.empty()) {
      c.field = CsvField::kNoteLine;
    } else if (n == "title" && outlook) {
      c.field = CsvField::kNoteLine;
    } else if (n == "birth day" && split_birthday) {
      c.field = CsvField::kBirthDayOfMonth;
    } else if (const Known* k = FindKnown(n)) {
      c.field = k->field;
      c.place = k->place;
    } else {
      std::tie(c.field, c.place) = GuessFromWords(n);
    }
    columns.push_back(std::move(c));
  }
  return columns;
}

namespace {

// A field that is data, not a name: an address, or mostly digits (a phone
// number, a date, a postal code; "Dues 2024" is still a name).
bool LooksLikeData(std::string_view field) {
  // "1990-02-07" has 8 digits and no letters, so it is data; an '@' anywhere makes an e-mail
  // address data as well.
  if (field.find('@') != std::string_view::npos) return true;
  std::size_t digits = 0, letters = 0;
  for (const char c : field) {
    if (c >= '0' && c <= '9') ++digits;
    else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80) ++letters;
  }
  return digits >= 3 && digits > letters;
}

}  // namespace

// One data-looking field rejects the whole record; otherwise at least one field must be a known
// name, a group name or a guessable word, so an empty record or one of blank fields is no header.
bool LooksLikeCsvHeader(const std::vector<std::string>& record) {
  bool known = false;
  for (const std::string& field : record) {
    if (LooksLikeData(field)) return false;
    const std::string n = Normal(field);
    if (n.empty()) continue;
    if (FindKnown(n) || field.find(" - ") != std::string::npos || GuessFromWords(n).first != CsvField::kNoteLine)
      known = true;
  }
  return known;
}

// Gives "<count>-<16 hex digits>"; the same names in the same order always give the same text, so
// it can key a saved mapping for files of one layout.
std::string CsvHeaderSignature(const std::vector<std::string>& header) {
  // FNV-1a of the names, with their count: short enough for a settings key.
  std::uint64_t hash = 1469598103934665603ull;
  for (const std::string& h : header) {
    for (const unsigned char c : h) hash = (hash ^ c) * 1099511628211ull;
    // A separator byte after each name makes {"ab", "c"} and {"a", "bc"} hash differently.
    hash = (hash ^ 0x1F) * 1099511628211ull;
  }
  static const char kHex[] = "0123456789abcdef";
  std::string out = std::to_string(header.size()) + "-";
  // The 64-bit hash as 16 hex digits, highest nibble first.
  for (int shift = 60; shift >= 0; shift -= 4) out += kHex[(hash >> shift) & 0xF];
  return out;
}

// ---- rows into cards ----

namespace {

// Calls `each` with every value of one cell: Google joins several with
// " ::: ", and an e-mail or a categories cell may list them separated by
// `separators`.
template <class Each>
void ForEachValue(std::string_view cell, std::string_view separators, Each each) {
  // The common cell holds one value: no separator at all.
  const auto is_separator = [&](char c) {
    for (const char sep : separators)
      if (c == sep) return true;
    return false;
  };
  // Each turn cuts at the first separator character or " ::: ", whichever comes first, and calls
  // `each` for the text before it.
  while (!cell.empty()) {
    std::size_t cut = cell.size(), skip = 0;
    for (std::size_t i = 0; i < cell.size(); ++i) {
      if (is_separator(cell[i])) {
        cut = i, skip = 1;
        break;
      }
      // The five-character test runs only at a blank, so plain text costs one comparison per
      // character.
      if (cell[i] == ' ' && cell.substr(i, 5) == " ::: ") {
        cut = i, skip = 5;
        break;
      }
    }
    // Values are trimmed and empty ones dropped: "a,,b" with separators "," gives "a" and "b".
    const std::string_view one = TrimBlanks(cell.substr(0, cut));
    if (!one.empty()) each(one);
    // No separator left: the last value has been handed on.
    if (skip == 0) break;
    cell.remove_prefix(cut + skip);
  }
}

// Used on a phone's type so substring tests see "mobile" in "* Mobile".
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  if (out.rfind("* ", 0) == 0) out.erase(0, 2);  // Google marks a main value
  return out;
}

// An empty type means home; a type naming no place, such as "Main", means other.
CsvPlace PlaceOfType(std::string_view type) {
  const std::string t = Normal(type);
  if (t.empty()) return CsvPlace::kHome;
  const CsvPlace p = PlaceOf(t);
  return p == CsvPlace::kNone ? CsvPlace::kOther : p;
}

// A date of nothing but zeros ("0/0/00") is how some programs write none.
bool IsEmptyDate(std::string_view v) {
  // At least one separator is needed, so a bare "0" is no empty date here (FillDraft clears a zero
  // birth part separately).
  return v.find_first_of("/-.") != std::string_view::npos &&
         std::all_of(v.begin(), v.end(), [](char c) { return c == '0' || c == '/' || c == '-' || c == '.'; });
}

// Default values some programs write into every row; they tell nothing.
bool IsDefaultValue(std::string_view normal_name, std::string_view value) {
  // Exact, case-sensitive values, tested only against the column's normalised name.
  return (normal_name == "priority" && value == "Normal") || (normal_name == "sensitivity" && value == "Normal") ||
         (normal_name == "private" && value == "False") || (normal_name == "gender" && value == "Unspecified");
}

// "Relation 1 - Value": a group's value, named best by the group's type.
bool EndsWithValue(std::string_view name) {
  return name.size() >= 8 && SameIgnoringCase(name.substr(name.size() - 8), " - Value");
}

// "7" becomes "07"; anything else is kept as it is.
std::string TwoDigits(std::string_view v) {
  return v.size() == 1 ? "0" + std::string(v) : std::string(v);
}

// The plan of a read: the columns, and what is worked out once per file.
struct Plan {
  std::vector<CsvColumn> columns;
  std::vector<int> type_column;     // per column: the column giving its group's type, or -1
  std::vector<std::string> normal;  // normalised names
  bool international = false;       // Vantry's International labels are used
  bool own_labels = false;          // Vantry's labels: a note's line breaks come as "\r"
};

// Links each column of a group to the type column of the same group, and reads from the header
// whether the file uses the program's own labels.
Plan MakePlan(std::vector<CsvColumn> columns, const std::vector<std::string>& header) {
  Plan plan;
  plan.columns = std::move(columns);
  const std::size_t n = plan.columns.size();
  plan.type_column.assign(n, -1);
  // Keys are views of the groups in plan.columns, which are not resized after this, so the views
  // stay valid.
  std::map<std::string_view, int> type_of_group;
  for (std::size_t j = 0; j < n; ++j)
    if (plan.columns[j].field == CsvField::kType) type_of_group[plan.columns[j].group] = static_cast<int>(j);
  for (std::size_t i = 0; i < n; ++i) {
    plan.normal.push_back(Normal(plan.columns[i].name));
    if (plan.columns[i].group.empty()) continue;
    if (const auto it = type_of_group.find(plan.columns[i].group); it != type_of_group.end())
      plan.type_column[i] = it->second;
  }
  for (const std::string& h : header) {
    // Exact matches: only the program's own International labels set this.
    if (h == "Home_Adr3" || h == "Home_Adr4" || h == "Work_Adr3" || h == "Work_Adr4") plan.international = true;
    // A header label that SlotByLabel knows and that holds an underscore marks the program's own
    // export.
    if (SlotByLabel(h) >= 0 && h.find('_') != std::string::npos) plan.own_labels = true;
  }
  return plan;
}

// One row into a draft.
void FillDraft(const Plan& plan, const std::vector<std::string>& row, CardDraft& d) {
  // International labels set the card's mode to International; otherwise mode stays as Clear left
  // it.
  if (plan.international) d.mode = 0;
  // Parts that only make a value together; they are joined after the whole row has been seen.
  std::string first, middle, year, month, day, categories;
  struct Address {
    CsvPlace place;
    std::string group;
    AddressParts parts;
    std::string formatted;
  };
  std::vector<Address> addresses;
  // Columns of one place and group fill one address: "Home City" and "Home Street" share the home
  // address, "Address 1 - City" and "Address 2 - City" make two. The group views point into the
  // plan's columns, which outlive this call.
  std::map<std::pair<CsvPlace, std::string_view>, std::size_t> address_of;  // place and group → address
  // A part given by one column only; a second column's value is a note line.
  auto keep = [&](std::string& part, std::string_view label, std::string_view v) {
    if (part.empty()) part = v;
    else d.NoteLine(label, v);
  };
  // A column of -1 (no type column) or past the row's end reads as empty.
  auto cell = [&](int column) -> std::string_view {
    return column >= 0 && static_cast<std::size_t>(column) < row.size() ? TrimBlanks(row[static_cast<std::size_t>(column)])
                                                                          : std::string_view{};
  };
  for (std::size_t i = 0; i < row.size(); ++i) {
    const std::string_view v = TrimBlanks(row[i]);
    if (v.empty()) continue;
    // A cell beyond the header's columns is a note line under its number
    // (made only then: this runs for every cell).
    CsvColumn fallback;
    // The fallback column is built only for such extra cells, so ordinary cells allocate nothing
    // here.
    if (i >= plan.columns.size()) fallback.name = "Column " + std::to_string(i + 1);
    const CsvColumn& c = i < plan.columns.size() ? plan.columns[i] : fallback;
    const int type_at = i < plan.columns.size() ? plan.type_column[i] : -1;
    const std::string_view type = cell(type_at);
    switch (c.field) {
      case CsvField::kSkip:
        // Outlook's "E-mail Display Name" may hold the only real address of
        // an Exchange contact: "Name (name@example.org)".
        if (i < plan.normal.size() && plan.normal[i].find("display name") != std::string::npos) {
          const std::size_t open = v.rfind('('), close = v.rfind(')');
          if (open != std::string_view::npos && close > open && v.substr(open, close - open).find('@') != std::string_view::npos)
            d.AddEmail(v.substr(open + 1, close - open - 1));
        }
        break;
      case CsvField::kType:
        break;
      case CsvField::kNoteLine:
        // Values that programs write into every row, and all-zero dates, make no note line.
        if ((i < plan.normal.size() && IsDefaultValue(plan.normal[i], v)) || IsEmptyDate(v)) break;
        if (type.empty()) {
          d.NoteLine(c.name, v);
        } else if (EndsWithValue(c.name)) {  // "Relation 1 - Value" of type "Spouse": "Spouse: ..."
          d.NoteLine(type, v);
        } else {
          // For example column "Event 1 - Date" with type "Anniversary" gives the label "Event 1 -
          // Date (Anniversary)".
          d.NoteLine(c.name + " (" + std::string(type) + ")", v);
        }
        break;
      // A second last-name column, or any value whose slot is taken, becomes a note line labelled
      // with its column's name.
      case CsvField::kLastName: d.Put(kLastName, v, c.name); break;
      case CsvField::kFirstName: keep(first, c.name, v); break;
      case CsvField::kMiddleName: keep(middle, c.name, v); break;
      case CsvField::kFullName:
        // The same full name in a second column is dropped; a different one is kept as a note
        // line.
        if (d.full_name.empty()) d.full_name = v;
        else if (d.full_name != v) d.NoteLine(c.name, v);
        break;
      case CsvField::kOrganization:
        if (d.organisation.empty()) d.organisation = v;
        else d.NoteLine(kOrganizationLabel, v);
        break;
      // Several department columns are joined: "Sales" and "East" give "Sales, East".
      case CsvField::kDepartment: d.department += (d.department.empty() ? "" : ", ") + std::string(v); break;
      case CsvField::kJobTitle: d.Put(kTitle, v, "Title"); break;
      case CsvField::kNote:
        if (plan.own_labels) {
          std::string note(v);
          // The program's own export writes a note's line break as the two characters backslash
          // and r; each becomes '\n' before AppendNote.
          for (std::size_t at; (at = note.find("\\r")) != std::string::npos;) note.replace(at, 2, "\n");
          d.AppendNote(note);
        } else {
          d.AppendNote(v);
        }
        break;
      case CsvField::kCategories:
        // Commas and semicolons both separate categories here, and the joined list becomes one
        // labelled note line at the end.
        ForEachValue(v, ",;", [&](std::string_view one) {
          if (one.rfind("* ", 0) == 0) one.remove_prefix(2);  // Google's own groups
          if (SameIgnoringCase(one, "myContacts") || SameIgnoringCase(one, "My Contacts")) return;
          categories += (categories.empty() ? "" : ", ") + std::string(one);
        });
        break;
      case CsvField::kEmail:
        // Outlook writes an Exchange contact's address as an X.500 name;
        // its display name carries the address mail goes to.
        if (v.size() > 3 && v[0] == '/' && (v[1] == 'o' || v[1] == 'O') && v[2] == '=') {
          d.NoteLine("E-mail (Exchange)", v);
          break;
        }
        // A cell listing several addresses gives each to AddEmail, which passes over one given
        // twice.
        ForEachValue(v, ",", [&](std::string_view one) { d.AddEmail(one); });
        break;
      case CsvField::kPhone:
      {
        // The type is lowered once per cell; fax is tested first, so "Work Fax" fills the fax, and
        // an empty type means home.
        const std::string t = LowerAscii(type);
        ForEachValue(v, {}, [&](std::string_view one) {
          if (t.find("fax") != std::string::npos) d.Put(kFax, one, "Fax");
          else if (t.find("mobile") != std::string::npos || t.find("cell") != std::string::npos) d.Put(kCellPhone, one, "Cell");
          else if (t.find("work") != std::string::npos || t.find("business") != std::string::npos) d.Put(kWorkPhone, one, "Work phone");
          else if (t.empty() || t.find("home") != std::string::npos) d.Put(kHomePhone, one, "Home phone");
          else d.NoteLine("Phone (" + std::string(type) + ")", one);
        });
        break;
      }
      case CsvField::kHomePhone: d.Put(kHomePhone, v, c.name); break;
      case CsvField::kWorkPhone: d.Put(kWorkPhone, v, c.name); break;
      case CsvField::kCellPhone: d.Put(kCellPhone, v, c.name); break;
      case CsvField::kFax: d.Put(kFax, v, c.name); break;
      case CsvField::kUrl:
        // The first address fills the web slot; later ones become "Web" note lines through Put.
        ForEachValue(v, {}, [&](std::string_view one) { d.Put(kUrl, one, "Web"); });
        break;
      case CsvField::kBirthday:
        // Zero dates such as "0/0/00" are left out.
        if (!IsEmptyDate(v) || v.size() == 1) d.Put(kBirthDay, v, "Birthday");
        break;
      case CsvField::kBirthYear: keep(year, c.name, v); break;
      case CsvField::kBirthMonth: keep(month, c.name, v); break;
      case CsvField::kBirthDayOfMonth: keep(day, c.name, v); break;
      case CsvField::kIdNumber: d.Put(kIdNumber, v, c.name); break;
      case CsvField::kEntryDate: d.Put(kEntryDate, v, c.name); break;
      case CsvField::kFlags: d.Put(kFlags, v, c.name); break;
      case CsvField::kCardKey: d.Put(kCardKey, v, c.name); break;
      default: {  // a part of an address
        // An address part with no place goes to home, as DescribeTarget shows it.
        CsvPlace place = c.place == CsvPlace::kNone ? CsvPlace::kHome : c.place;
        // A part placed by type takes the place its group's type column names.
        if (place == CsvPlace::kByType) place = PlaceOfType(type);
        // The first part of a place and group starts an address and records its index; later parts
        // of the same key reuse it. An index and not an iterator, since push_back may move the
        // vector.
        auto [known, added] = address_of.try_emplace({place, c.group}, addresses.size());
        if (added) addresses.push_back(Address{place, c.group, {}, {}});
        const auto it = addresses.begin() + static_cast<std::ptrdiff_t>(known->second);
        AddressParts& a = it->parts;
        // Street lines are joined by line breaks in column order: "1 Main St" then "Apt 4" give
        // two lines of one street.
        auto line = [&](std::string& to) { to += (to.empty() ? "" : "\n") + std::string(v); };
        switch (c.field) {
          case CsvField::kStreet:
          case CsvField::kStreet2:
          case CsvField::kStreet3: line(a.street); break;
          case CsvField::kCity: a.city = v; break;
          case CsvField::kRegion: a.region = v; break;
          case CsvField::kPostalCode: a.postal_code = v; break;
          case CsvField::kCountry: a.country = v; break;
          case CsvField::kPoBox: a.po_box = v; break;
          case CsvField::kExtended: a.extended = v; break;
          // kFormatted: the address in one text, kept aside until all parts are known.
          default: it->formatted = v; break;
        }
      }
    }
  }
  // The middle name follows the first: "Jane" and "Ann" give "Jane Ann"; a middle name alone
  // becomes the first name.
  if (!middle.empty()) first += (first.empty() ? "" : " ") + middle;
  if (!first.empty()) d.slots[kFirstName] = first;
  // A birthday in parts, as far as it is given: 1990-02-07, --02-07, 1990-02, 1990, ---07.
  if (year == "0" || IsEmptyDate(year)) year.clear();
  if (month == "0" || IsEmptyDate(month)) month.clear();
  if (day == "0" || IsEmptyDate(day)) day.clear();
  std::string birthday;
  if (!month.empty()) {
    // Month 2 and day 7 with no year: "-" + "-" + "02" + "-07" gives "--02-07"; with year 1990 it
    // gives "1990-02-07".
    birthday = (year.empty() ? "-" : year) + "-" + TwoDigits(month) + (day.empty() ? "" : "-" + TwoDigits(day));
  } else if (!year.empty()) {
    birthday = year;
    // A year without a month cannot carry a day, so the day is kept as a note line (nothing when
    // there is none).
    d.NoteLine("Day of birth", day);
  } else if (!day.empty()) {
    birthday = "---" + TwoDigits(day);
  }
  d.Put(kBirthDay, birthday, "Birthday");
  for (Address& a : addresses) {
    // The address in one text serves only when its parts are not given.
    if (a.parts.Empty()) a.parts.street = a.formatted;
    d.PutAddress(a.place == CsvPlace::kWork ? AddressKind::kWork
                 : a.place == CsvPlace::kOther ? AddressKind::kOther : AddressKind::kHome,
                 a.parts);
  }
  // Labelled with kCategoriesLabel so the vCard export turns it back into categories; an empty
  // list adds nothing.
  d.NoteLine(kCategoriesLabel, categories);
}

bool AllEmpty(const std::vector<std::string>& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& f) { return TrimBlanks(f).empty(); });
}

// Bytes as UTF-8 where they are, each other byte as Windows-1252.
std::string MixedToUtf8(std::string_view bytes, std::size_t& utf8_sequences, std::size_t& other_bytes) {
  std::string out;
  // An eighth more room for bytes that grow when converted.
  out.reserve(bytes.size() + bytes.size() / 8);
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // The lead byte gives the sequence length; the sequence is kept only when it is valid UTF-8,
    // else this single byte is converted.
    const std::size_t n = CharLength(bytes, i);
    if (n > 1 && IsUtf8(bytes.substr(i, n))) {
      out.append(bytes, i, n);
      ++utf8_sequences;
      i += n;
    } else {
      out += Cp1252ToUtf8(bytes.substr(i, 1));
      ++other_bytes;
      ++i;
    }
  }
  return out;
}

// abook writes its CSV without a header: name, e-mail addresses, phone, notes, nickname.
// Seen from the first records (up to ten): five fields, a name, and in the
// second column nothing but e-mail addresses, one at least.
bool LooksLikeAbook(CsvReader reader, std::vector<std::string> record) {
  bool address = false;
  for (int seen = 0; seen < 10; ++seen) {
    // Every record seen must have exactly five fields and a non-empty first field without '@'.
    if (record.size() != 5 || record[0].empty() || record[0].find('@') != std::string::npos) return false;
    // The second field must be empty or hold an '@'; at least one record must have it filled.
    if (!record[1].empty() && record[1].find('@') == std::string::npos) return false;
    address = address || !record[1].empty();
    if (!reader.Next(record)) break;
  }
  return address;
}

std::size_t FilledFields(const std::vector<std::string>& record) {
  return static_cast<std::size_t>(
      std::count_if(record.begin(), record.end(), [](const std::string& f) { return !TrimBlanks(f).empty(); }));
}

}  // namespace

namespace {

// Reads the rows of `bytes` into new cards, which it adds to `made` for
// the caller to insert.
CsvResult ReadCsv(Book& book, std::string_view bytes, const CsvOptions& options, std::vector<CardRef>& made) {
  CsvResult result;
  // Some services write their CSV in UTF-16.
  const std::optional<std::string> wide = Utf16FileToUtf8(bytes);
  const bool utf16 = wide.has_value();
  // `bytes` now views the converted text, which lives until the function returns.
  if (utf16) bytes = *wide;
  // A UTF-8 byte order mark is dropped whatever encoding is chosen.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);  // whatever the file is read as
  // A file that is no text at all is said to be none.
  if (std::memchr(bytes.data(), 0, std::min<std::size_t>(bytes.size(), 4096)) != nullptr) {
    result.error = "This is not a text file.";
    return result;
  }
  // The file's own bytes when they are UTF-8 already (no copy), else their
  // conversion in `converted`.
  std::string converted;
  std::string_view text = bytes;
  if (utf16 || options.encoding == TextEncoding::kUtf8) {
    // A chosen or UTF-16 file is taken as UTF-8; ValidUtf8 writes a repaired copy into `converted`
    // when needed and sets not_utf8.
    text = ValidUtf8(bytes, converted, &result.not_utf8);
  } else if (options.encoding == TextEncoding::kCp1252) {
    text = converted = Cp1252ToUtf8(bytes);
    result.utf8 = false;
  } else {
    // UTF-8 when it is; a few bytes that are not (one name typed in another
    // program) are read as Windows-1252 each, and counted; Windows-1252 when
    // nothing is UTF-8 beyond ASCII.
    std::size_t utf8_sequences = 0, other_bytes = 0;
    // A file valid as UTF-8 counts one sequence unless it is plain ASCII; either way it is read as
    // UTF-8 without a copy.
    if (IsUtf8(bytes)) utf8_sequences = IsAscii(bytes) ? 0 : 1;
    else text = converted = MixedToUtf8(bytes, utf8_sequences, other_bytes);
    // For example 3 UTF-8 sequences and 1 stray byte read as UTF-8 with cp1252_bytes 1; 1 sequence
    // and 5 stray bytes make the whole file Windows-1252.
    result.utf8 = utf8_sequences > other_bytes || other_bytes == 0;  // a few stray bytes, not a few lucky pairs
    if (!result.utf8) text = converted = Cp1252ToUtf8(bytes);
    else result.cp1252_bytes = other_bytes;
  }
  // A delimiter of zero in the options means: guess it from the text.
  result.delimiter = options.delimiter ? options.delimiter : SniffDelimiter(text);

  CsvReader reader(text, result.delimiter);
  std::vector<std::string> row;
  // The text holds nothing but blank lines, or nothing at all.
  if (!reader.Next(row)) {
    result.error = "The file holds no rows.";
    return result;
  }
  std::vector<CsvColumn> columns;
  // A mapping that names columns of the first record names a header.
  const bool mapped_names = std::any_of(options.map.begin(), options.map.end(), [&](const auto& entry) {
    return std::any_of(row.begin(), row.end(), [&](const std::string& f) { return SameIgnoringCase(f, entry.first); });
  });
  // A header choice in the options wins; otherwise a mapping by column name or the look of the
  // first record decides.
  result.header = options.header.value_or(mapped_names || LooksLikeCsvHeader(row));
  // The headerless five-column layout is tried only when the header is neither given nor found.
  const bool abook = !result.header && !options.header && LooksLikeAbook(reader, row);
  // A first record with at most two filled fields may be a line of explanation; the search runs on
  // a copy so a fruitless one leaves the reader where it was.
  if (!options.header && !mapped_names && !abook && FilledFields(row) <= 2) {
    // Some services put a line or two of explanation above the header.
    CsvReader ahead = reader;
    std::vector<std::string> record;
    // Looks at up to ten records after the first; `preamble` counts the records above the header,
    // for example 2 when the header is the third record.
    for (std::size_t skipped = 1; skipped <= 10 && ahead.Next(record); ++skipped) {
      // A header found here needs at least three fields.
      if (record.size() < 3 || !LooksLikeCsvHeader(record)) continue;
      reader = ahead;
      row = record;
      result.header = true;
      result.preamble = skipped;
      break;
    }
  }
  if (result.header) {
    result.header_names = row;
    columns = MapCsvHeader(row);
  } else {
    // One target per field of the five-field layout; LooksLikeAbook has checked that the record
    // has exactly five.
    static const char* const kAbook[] = {"Full_Name", "E_Mail", "Home_Phone", "Note", "Note_Line"};
    for (std::size_t i = 0; i < row.size(); ++i) {
      CsvColumn c;
      // Headerless columns are named by 1-based number, which options.map may use to address them.
      c.name = abook && i == 4 ? "Nickname" : "Column " + std::to_string(i + 1);
      if (abook) SetCsvTarget(c, kAbook[i]);
      columns.push_back(std::move(c));
    }
  }
  // Columns mapped by hand outside any group form one: a type column gives
  // the type of the phone and the address parts beside it.
  auto join_group = [](CsvColumn& c) {
    // The group "*" joins all hand-mapped phone, address and type columns that have no group, so
    // MakePlan links them to one type column.
    if ((c.place == CsvPlace::kByType || c.field == CsvField::kType) && c.group.empty()) c.group = "*";
  };
  // Applied only when the count matches, that is for a file of the same shape; a name SetCsvTarget
  // does not know leaves that column as guessed.
  if (options.saved.size() == columns.size())
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (SetCsvTarget(columns[i], options.saved[i])) join_group(columns[i]);
  // options.map comes after the saved mapping, so its entries win.
  for (const auto& entry : options.map) {
    // Named, not bound: clang before 16 cannot capture a structured binding.
    const std::string& name = entry.first;
    const std::string& target = entry.second;
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const CsvColumn& c) { return SameIgnoringCase(c.name, name); });
    // A name of digits only, not found as a column name, addresses a column by 1-based number;
    // only its first six digits are read.
    if (it == columns.end() && !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      const std::size_t number = std::stoul(name.substr(0, 6));
      if (number >= 1 && number <= columns.size()) it = columns.begin() + static_cast<std::ptrdiff_t>(number - 1);
    }
    if (it == columns.end()) {
      // Any entry that fails ends the read before a single row becomes a card.
      result.error = "The file has no column \"" + name + "\".";
      return result;
    }
    if (!SetCsvTarget(*it, target)) {
      result.error = "\"" + target + "\" is no field a column can fill.";
      return result;
    }
    join_group(*it);
  }
  // Copied for the caller before the plan takes the columns.
  result.columns = columns;
  const Plan plan = MakePlan(std::move(columns), result.header_names);

  const bool control_characters = HasControlCharacters(text);  // most files have none: no look at each field
  CardDraft d;  // reused from row to row, keeping the room its texts took
  // With no header the first record read is already a data row.
  bool have_row = !result.header;
  for (;;) {
    if (!have_row && !reader.Next(row)) break;
    have_row = false;
    // Control characters other than tabs and line breaks are no text.
    if (control_characters)
      for (std::string& field : row) {
        if (!HasControlCharacters(field)) continue;
        // Some databases write a line break inside a field as a vertical tab.
        for (char& c : field)
          if (c == '\v' || c == '\f') c = '\n';
        // Vertical tabs and form feeds have become line breaks above, so only the other control
        // characters are removed.
        field = DropControlCharacters(field);
      }
    // Rows of blank fields count as no row.
    if (AllEmpty(row)) continue;
    ++result.rows;
    // Cleared first so nothing of the previous row remains, while its room is kept.
    d.Clear();
    FillDraft(plan, row, d);
    // Without merging, the new card goes into `made` for the caller to insert with the rest.
    const CommitResult stored = CommitDraft(book, d, false, &made);
    if (stored.out_of_memory) {
      // Cards made before this row stay in `made` and are still inserted.
      result.error = "The book ran out of memory; the import stopped at line " + std::to_string(reader.line()) + ".";
      break;
    }
    if (!stored.stored) {
      // A row with no name, organisation or e-mail address is recorded by the reader's current
      // line.
      result.skipped_lines.push_back(reader.line());
      continue;
    }
    ++result.cards;
    result.note_values += d.note_lines.size();
    result.beyond_note += d.lines_beyond_note();
    // Counts cards whose name came from their organisation or e-mail address.
    if (stored.source == NameSource::kOrganisation || stored.source == NameSource::kEmail) ++result.named_from_other;
    // Only the first preview_rows cards are described, read back from the book's store.
    if (result.preview.size() < options.preview_rows) {
      auto& fields = result.preview.emplace_back();
      // The name first, as the panel shows it.
      static const std::array<int, kLabelledSlots> kOrder = [] {
        std::array<int, kLabelledSlots> order{kLastName, kFirstName};
        for (int slot = 0, at = 2; slot < kLabelledSlots; ++slot)
          if (slot != kLastName && slot != kFirstName) order[static_cast<std::size_t>(at++)] = slot;
        return order;
      }();
      for (const int slot : kOrder) {
        const std::string_view t = book.store.Text(stored.card, slot);
        // Empty fields and the card key are left out, as is a first name that is one blank.
        if (t.empty() || slot == kCardKey || (slot == kFirstName && t == " ")) continue;
        fields.emplace_back(SlotLabel(slot), t);
      }
    }
  }
  // Quotes read as characters because they closed nothing.
  result.unclosed_quotes = reader.unclosed();
  return result;
}

}  // namespace

// Cards are inserted even when the read stopped with an error, so those made before it are kept.
CsvResult ImportCsv(Book& book, std::string_view bytes, const CsvOptions& options,
                    const std::function<void(CardRef)>& added) {
  std::vector<CardRef> made;
  CsvResult result = ReadCsv(book, bytes, options, made);
  InsertNewCards(book, made, added);
  return result;
}

CsvResult ImportCsvFile(Book& book, const std::string& path, const CsvOptions& options,
                        const std::function<void(CardRef)>& added) {
  std::vector<CardRef> made;
  CsvResult result;
  {
    std::string error;
    const auto bytes = ReadWholeFile(path, &error);
    if (!bytes) {
      result.error = "The file could not be read: " + error;
      return result;
    }
    result = ReadCsv(book, *bytes, options, made);
  }  // the file's bytes are let go before the sort takes its room
  InsertNewCards(book, made, added);
  return result;
}

}  // namespace vantry

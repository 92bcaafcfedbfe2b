// The JSON form of a book that vantry-cli prints and reads: its tag, every
// header setting by name, and the cards in name order with their non-empty
// slots keyed by field label, the UID (which has none) as "UID". Texts are
// UTF-8.
#pragma once

#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "model/book.h"

namespace vantry {

nlohmann::ordered_json SettingsToJson(BookSettings& settings);
nlohmann::ordered_json BookToJson(Book& book, std::string_view tag);
// The same document as BookToJson(...).dump(2) prints, written to `out` a
// card at a time: the book is never held twice. Bytes that are not UTF-8
// (a damaged book) show as U+FFFD.
void WriteBookJson(Book& book, std::string_view tag, std::ostream& out);

// `value` as vantry-cli prints JSON: two spaces a level, and bytes that are
// not UTF-8 (a damaged book) as U+FFFD.
std::string JsonText(const nlohmann::ordered_json& value);

// Makes a book from its JSON form: settings not given keep their initial
// values; cards are inserted in name order and get a card key when they have
// none. False with `error` set when the JSON does not describe a book.
bool BookFromJson(Book& book, const nlohmann::json& json, std::string& error);

}  // namespace vantry

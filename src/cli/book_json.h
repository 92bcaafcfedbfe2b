// The JSON form of a book that vantry-cli prints and reads: its tag, every
// header setting by name, and the cards in name order with their non-empty
// slots keyed by field label. Texts are UTF-8 in JSON, Windows-1252 in the book.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "bookfile/book.h"

namespace vantry {

nlohmann::ordered_json SettingsToJson(BookSettings& settings);
nlohmann::ordered_json BookToJson(Book& book, std::string_view tag);

// Makes a book from its JSON form: settings not given keep their initial
// values; cards are inserted in name order and get a card key when they have
// none. False with `error` set when the JSON does not describe a book.
// `lossy` counts the card texts that held characters a card cannot store
// (written as "?").
bool BookFromJson(Book& book, const nlohmann::json& json, std::string& error, int* lossy = nullptr);

}  // namespace vantry

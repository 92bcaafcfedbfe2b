// Printed pages of the book: binder pages, a phone list or address labels,
// painted onto a printer or into a PDF.
#pragma once

#include <QFont>
#include <QPagedPaintDevice>
#include <string>

#include "model/book.h"
#include "print/print_layout.h"

namespace vantry {

struct PrintJob {
  Book& book;
  PrintOptions options;
  QFont card_font;          // the binder's card font
  std::string title;        // the page header: the book's name
  PaperSize paper = kA4;    // of a PDF, and of a printer without its own
};

// Paints every page onto `device` (its page size already set). Returns the
// number of pages; the book's current card is left as it was.
int PaintPages(const PrintJob& job, QPagedPaintDevice& device);

// The paper a job uses: the chosen one, else `fallback`.
PaperSize JobPaper(const PrintOptions& options, const PaperSize& fallback);

// Writes the pages as a PDF through the safe write path; false with `error`
// set when the file could not be written.
bool WritePdf(const PrintJob& job, const std::string& path, std::string* error);

}  // namespace vantry

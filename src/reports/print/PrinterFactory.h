#pragma once

#include <QPrinter>

#include <memory>

// Where the print actions get their printers. The program uses this one; a
// test puts in its own, so that nothing needs a real printer.
class PrinterFactory
{
public:
    virtual ~PrinterFactory();

    // The system's default printer in its native format, high resolution;
    // null when the system has no default printer.
    virtual std::unique_ptr<QPrinter> defaultPrinter();
    // A high-resolution printer that writes PDF (its output file set by the caller).
    virtual std::unique_ptr<QPrinter> pdfPrinter();
    // The printer behind a print preview: the default printer, or a PDF
    // printer when there is none.
    virtual std::unique_ptr<QPrinter> previewPrinter();
};

/*
 * Builds high-resolution QPrinter objects and hands ownership to the caller.
 */
#include "PrinterFactory.h"

#include <QPrinterInfo>

PrinterFactory::~PrinterFactory() = default;

std::unique_ptr<QPrinter> PrinterFactory::defaultPrinter()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return nullptr;
    // A fresh printer is made for each call, so settings changed on one do not carry over to the
    // next.
    auto printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    return printer;
}

std::unique_ptr<QPrinter> PrinterFactory::pdfPrinter()
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    return printer;
}

std::unique_ptr<QPrinter> PrinterFactory::previewPrinter()
{
    // A preview needs only a page to lay out on, so PDF output stands in when no printer is
    // installed.
    if (auto printer = defaultPrinter())
        return printer;
    return pdfPrinter();
}

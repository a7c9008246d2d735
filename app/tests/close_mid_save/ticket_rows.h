#pragma once

#include <QStringList>

class QWidget;

namespace korvan::testing {

class ClosingMidSave;

// The shipping sheet of two tickets to a repair centre, on the test's own printer, list and notices.
QWidget *shippingSheet(ClosingMidSave &test, QWidget *host);
// Confirms the shipment as the sheet's button does.
void ship(ClosingMidSave &test, QWidget *page);
// What the stack and the program around the sheet lack of the shipment: its document, its PDF, the tickets moved,
// the list told and the print.
QStringList shippedAndPrinted(ClosingMidSave &test);

} // namespace korvan::testing

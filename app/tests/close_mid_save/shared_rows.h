#pragma once

#include <QStringList>

class QWidget;

namespace korvan::testing {

class ClosingMidSave;

// The rows that the program's own tables take too (program_close_rows.cpp): the page, the save and the check of
// each, defined in the file of its feature.

// The shipping sheet of two tickets to a repair centre, on the test's own printer, list and notices.
QWidget *shippingSheet(ClosingMidSave &test, QWidget *host);
// Confirms the shipment as the sheet's button does.
void ship(ClosingMidSave &test, QWidget *page);
// What the stack and the program around the sheet lack of the shipment: its document, its PDF, the tickets moved,
// the list told and the print.
QStringList shippedAndPrinted(ClosingMidSave &test);

// The files card of a stored ticket, whose computer's dialog picks one photo.
QWidget *filesCard(ClosingMidSave &test, QWidget *host);
// Adds the photo as the card's button does.
void addPhoto(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the photo added: its row under the ticket, and its object.
QStringList photoStored(ClosingMidSave &test);

// A photo of a stored ticket, to be turned through the program's own file services.
QWidget *storedPhoto(ClosingMidSave &test, QWidget *host);
// Saves a quarter turn of the photo as the viewer does.
void rotatePhoto(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the rotation: the photo's row on the turned copy, and that copy.
QStringList photoRotated(ClosingMidSave &test);

// A new customer's form, its name typed and a file picked before the customer had an id.
QWidget *newCustomerForm(ClosingMidSave &test, QWidget *host);
// Saves the new customer as the form's button does.
void saveCustomer(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the new customer's save: the customer, and the file picked for it.
QStringList customerWithItsFile(ClosingMidSave &test);

// A new store's form over the program's store holder, its name typed.
QWidget *storeForm(ClosingMidSave &test, QWidget *host);
// Saves the store as the form's button does.
void saveStore(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the new store.
QStringList storeStored(ClosingMidSave &test);
// What the stack and the program's store list lack of the new store.
QStringList storeListed(ClosingMidSave &test);

// A model picker's quick creation of a model under a brand the shop has not stored yet, its names typed.
QWidget *quickProductDialog(ClosingMidSave &test, QWidget *host);
// Creates the model as the dialog's button does.
void createProduct(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the quick creation: the new brand, and the model under it.
QStringList productStored(ClosingMidSave &test);

// The editor of a new task of the shop's store, its title typed.
QWidget *taskForm(ClosingMidSave &test, QWidget *host);
// Saves the task as the editor's button does.
void saveTask(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the new task.
QStringList taskStored(ClosingMidSave &test);

// A stored ticket of a new customer on the ticket form's holder, typed with an alternative number the customer does
// not have yet.
QWidget *ticketForm(ClosingMidSave &test, QWidget *host);
// Saves the ticket as the form's button does.
void saveTicket(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the ticket's save: the ticket with its number, and the customer's alternative number.
QStringList storedWithNumber(ClosingMidSave &test);

// A new order's form of a stored customer, to be told on an alternative number the customer does not have yet.
QWidget *newOrderForm(ClosingMidSave &test, QWidget *host);
// Types the order and creates it as the form's button does.
void createOrder(ClosingMidSave &test, QWidget *page);
// What the stack lacks of the order's save: the order, the customer's alternative number and the receipt.
QStringList storedWithReceiptAndNumber(ClosingMidSave &test);

} // namespace korvan::testing

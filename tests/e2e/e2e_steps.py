"""Steps shared by the end-to-end scripts, for the program's script driver."""

# The menu: (group header to open first or None, entry, the page it opens).
MENU = [
    (None, "menu_home", "homePage"),
    ("menuGroup_Operatività", "menu_operations", "operationListScreen"),
    ("menuGroup_Operatività", "menu_tickets", "ticketListScreen"),
    ("menuGroup_Operatività", "menu_customer-orders", "customerOrderListScreen"),
    ("menuGroup_Operatività", "menu_tasks", "taskListScreen"),
    ("menuGroup_Operatività", "menu_notes", "notesBoard"),
    (None, "menu_targets", "targetListScreen"),
    ("menuGroup_Anagrafiche", "menu_customers", "customersListScreen"),
    ("menuGroup_Anagrafiche", "menu_providers", "providerListScreen"),
    ("menuGroup_Anagrafiche", "menu_products", "productsScreen"),
    (None, "menu_settings", "settingsScreen"),
]


def sign_up_and_onboard(email, company, on_page=lambda page: []):
    """A new account through sign-up and the three onboarding pages, up to the side menu; on_page(name)
    gives the steps to take once the page "company", "store" or "staff" is shown (screenshots)."""
    return [
        {"waitFor": "emailField"},
        {"click": "toggleModeButton"},
        {"set": "emailField", "text": email},
        {"set": "passwordField", "text": "korvan-e2e-1"},
        {"click": "submitButton"},
        {"waitRoute": "/onboarding"},
        {"waitFor": "companyNameField"},
    ] + on_page("company") + [
        {"set": "companyNameField", "text": company},
        {"click": "saveCompanyButton"},
        {"waitGone": "onboardingLoadingLayer"},
        {"waitFor": "storeNameField"},
    ] + on_page("store") + [
        {"set": "storeNameField", "text": "Negozio Centro"},
        {"set": "storeAddressField", "text": "Via Roma 1"},
        {"set": "storeZipField", "text": "20100"},
        {"set": "storeCityField", "text": "Milano"},
        {"set": "storeProvinceField", "text": "mi"},
        {"click": "saveStoreButton"},
        {"waitGone": "onboardingLoadingLayer"},
        {"waitFor": "staffNameField"},
    ] + on_page("staff") + [
        {"set": "staffNameField", "text": "Luca Bianchi"},
        {"set": "staffJobTitleField", "text": "Titolare"},
        {"click": "saveStaffButton"},
        {"waitRoute": "/"},
        {"waitFor": "sideMenu"},
    ]


def new_operation_from_home():
    """From the dashboard, once the sign-in's message is gone, a new operation through the "Operazione" quick
    action as the first staff member the picker offers, up to its editor."""
    return [
        {"waitGone": "snackBar"},
        {"waitFor": "homePage"},
        {"click": "quickAction", "text": "Operazione"},
        {"waitFor": "staffSelectorCard"},
        {"click": "staffSelectorCard"},
        {"waitRoute": "/operations/form/new"},
        {"waitFor": "operationFormScreen"},
    ]


def at_both_widths(shots, theme, page):
    """Screenshots of what is shown, at the narrowest and the widest window, each checked for the theme."""
    taken = []
    for width in ("narrowest", "widest"):
        taken += [{"window": width}, {"screenshot": f"{shots}/{theme}_{page}_{width}.png", "theme": theme}]
    return taken + [{"window": "start"}]


def as_shown_in_both_themes(shots, name):
    """A screenshot of what is shown now in the light theme and one in the dark theme, back to light after."""
    return [{"screenshot": f"{shots}/light_{name}.png", "theme": "light"}, {"desktopTheme": "dark"},
            {"screenshot": f"{shots}/dark_{name}.png", "theme": "dark"}, {"desktopTheme": "light"}]


def in_both_themes(shots, page):
    """The screenshots of at_both_widths in the light theme and then the dark one, back to light after."""
    return (at_both_widths(shots, "light", page) + [{"desktopTheme": "dark"}] + at_both_widths(shots, "dark", page)
            + [{"desktopTheme": "light"}])

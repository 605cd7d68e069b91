// The project dialogs.

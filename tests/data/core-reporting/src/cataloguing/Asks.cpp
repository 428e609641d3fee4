// A worker that asks the user itself: the check must name this line.
bool overwrite() { return ConfirmYesNo("Replace it?", "Export"); }

#pragma once

// A button's access key (Alt+S on "&Send") presses the button at once.
//
// Qt's buttons answer their access key with an animated click, which acts a tenth of a second
// later. Keys typed within that tenth reach the input line first: Alt+S followed at once by the
// next line sent part of it, and Alt+C cleared what was typed after it. Enter, by contrast, acts
// at once. With this in place an access key acts in the order the keys were typed: the button
// acts on what the line and the fields held when the key was pressed, and a character typed right
// after goes into the emptied line.
namespace vakto {

// Makes every button's access key act at once, in every window of the application. Installs
// itself once; later calls do nothing. Needs the QApplication.
void MakeAccessKeysImmediate();

}  // namespace vakto

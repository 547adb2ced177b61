// The desktop's light or dark preference, and a window that follows it. Where the desktop's own
// Qt theme already gives a dark palette (Plasma with a dark scheme) nothing changes; where the
// desktop prefers dark but Qt's palette is light (GNOME, or any desktop through the
// freedesktop portal's org.freedesktop.appearance color-scheme), the program switches to Fusion
// with a dark palette, and back when the preference changes again.
#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

// The portal's numbering: 0 no preference, 1 prefer dark, 2 prefer light.
enum class ColorScheme { NoPreference = 0, Dark = 1, Light = 2 };

// The preference the environment states without asking the portal: GTK_THEME naming a dark
// variant ("Adwaita:dark").
ColorScheme ColorSchemeFromEnvironment();
// True when the palette's window colour is darker than its text.
bool PaletteIsDark(const QPalette& palette);
// Fusion's dark palette: window and base colours dark, text light, the highlight kept blue.
QPalette DarkPalette();

class ColorSchemeFollower : public QObject {
  Q_OBJECT
 public:
  // Remembers the program's style and palette as Qt set them up, states the environment's
  // preference, and asks the portal (without waiting for it) and listens for its changes.
  explicit ColorSchemeFollower(QObject* parent = nullptr);
  // Makes the program follow `scheme` (the seam tests use; the portal's answers come here).
  void Apply(ColorScheme scheme);
  ColorScheme Current() const { return current_; }
  // True while the program shows its own dark palette in place of Qt's.
  bool Switched() const { return switched_; }

 private:
  void AskPortal();

  QPalette original_;
  QString originalStyle_;
  bool switched_ = false;
  ColorScheme current_ = ColorScheme::NoPreference;
};

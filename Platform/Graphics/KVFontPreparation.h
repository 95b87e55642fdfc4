// The font configuration (fontconfig's settings and font caches) takes tens
// of milliseconds to load, and text layout waits for it the first time it
// measures anything. A program that knows it will show text soon (the app, at
// launch) starts that loading on a thread of its own while it does other
// work; the first text measured then finds it loaded, or waits for the rest.
// Nothing drawn changes: it is the same configuration, loaded earlier.
#pragma once

// Starts loading the font configuration on a background thread; later calls
// do nothing. The process waits for the thread before it exits.
void KVPrepareFontsInBackground();

// Waits until the loading started above is done, or loads the configuration
// on this thread when none was started: the drawing layer calls it before its
// first use of fontconfig, so that two threads never load the configuration
// side by side.
void KVWaitForFontPreparation();

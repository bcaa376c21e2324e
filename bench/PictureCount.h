#pragma once

class MyApp;

// Builds the main window three times more and every dialog that shows a picture twice, asks
// every getter once more, and checks that each embedded picture was decoded exactly once.
// Prints the outcome; true when each was.
bool CountDecodedPictures(MyApp& app);

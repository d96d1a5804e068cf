// Compiled as the engine and the forms are: Qt is not on their path.
#include <QWidget>

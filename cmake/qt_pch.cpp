// Builds the precompiled Qt header that the console's libraries reuse.
#include <QObject>

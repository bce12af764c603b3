import QtQuick

// Loads one sheet of the editor page and hands it its view model: `vm` when
// the sheet has that property, and `open` (the view model's `isOpen`) for a
// sheet that is told when to slide rather than reading its view model.
Loader {
    id: loader

    property var vm: null
    property bool open: !!vm && vm.isOpen === true

    onLoaded: {
        if (("vm" in item))
            item.vm = Qt.binding(() => loader.vm)
        if (("open" in item))
            item.open = Qt.binding(() => loader.open)
    }
}

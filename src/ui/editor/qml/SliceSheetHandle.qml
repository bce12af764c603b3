import QtQuick

// The page's handle of a mask, mosaic or magnifier sheet: zero-size, its
// `visible` is the sheet's shown state and `item` the loaded sheet. A mosaic
// or magnifier sheet that created its slice keeps the slice's uuid and the
// selection from before the creation until it is left.
Item {
    property var item: null
    property string pendingCreatedUuid: ""
    property string selectionBeforeCreate: ""

    width: 0
    height: 0
    visible: false
}

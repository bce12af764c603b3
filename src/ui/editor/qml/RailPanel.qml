import QtQuick

// One property panel of the inspector rail. A panel joins the rail with one
// declaration in the page's `railPanels`, for example
//     RailPanel { panelId: "speed"; sourceComponent: Component { SpeedPanel {} } }
// The rail routes the property toolbar's "<panelId>Clicked" signal to it,
// hides it when the toolbar's "show<PanelId>Icon" flag turns false, and hands
// the loaded panel the page's view models it declares (`inspectorVM`,
// `previewVM`, `timelineVM`, `toolbarVM`, `controlBarVM`, `mirroredToLeft`;
// the zoom panel's `vm`).
Loader {
    id: panel

    property string panelId: ""
    // Only the filter panel starts fresh on every opening: it exists only while shown.
    property bool createOnShow: panelId === "filter"

    visible: false
    active: !panel.createOnShow || panel.visible
}

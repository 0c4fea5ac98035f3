// The style sheet of every page: Tailwind CSS 3.4 over all templates, with
// the brand's theme. The dark variants follow the class "dark" on the root
// element, which the page frame sets from the screen's stored theme.
const path = require("path");

module.exports = {
  content: [path.join(__dirname, "..", "..", "plantillas", "**", "*.html")],
  darkMode: "class",
  theme: {
    extend: {
      colors: {
        velmo: {
          cream: "#FAF7F0", dark: "#1C1917", burgundy: "#612121", olive: "#6B754A", stone: "#EBE7E0",
          terracotta: "#B0654A",
        },
        editorial: {
          arena: "#E6DCC6", borde: "#B9A78D", borgona: "#482A21", crema: "#F3EEE3", hueso: "#F4EFE5",
          linea: "#CBBB9F", ocre: "#E6CB8C", "ocre-oscuro": "#684C24", "ocre-palido": "#EEE0BF", oliva: "#626D46",
          "oliva-claro": "#A4B27D", "oliva-palido": "#E3E7D1", papel: "#FFFCF7", piedra: "#D9CEBC", suave: "#675944",
          terracota: "#A45C42", texto: "#30251E", tinta: "#30271E",
        },
        danger: "#A64B4B", primary: "#B0654A", success: "#5A8F70", warm: "#E5DFD3", warning: "#D6A355",
        noche: {
          blando: "#342E27", fondo: "#1C1917", linea: "#5E5346", oliva: "#BBC995", papel: "#292524", suave: "#C2B8A9",
          tinta: "#FAF7F0",
        },
      },
      fontFamily: {
        display: ["Georgia", '"Times New Roman"', "serif"],
        sans: ["system-ui", "-apple-system", "BlinkMacSystemFont", '"Segoe UI"', "sans-serif"],
        mono: ["ui-monospace", "SFMono-Regular", "Menlo", "monospace"],
      },
      borderRadius: { soft: "12px" },
      boxShadow: {
        soft: "0 4px 14px rgba(176, 101, 74, 0.10)",
        "soft-lg": "0 10px 30px rgba(176, 101, 74, 0.12)",
        tinta: "2px 2px 0 #30271e",
        "tinta-sm": "1px 1px 0 #30271e",
      },
    },
  },
  plugins: [],
};
